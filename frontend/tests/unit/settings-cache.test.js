import { describe, it, expect, beforeEach } from 'vitest';
import { SettingsCache } from '../../src/lib/shell/settings-cache.js';
import { installBridge, flush } from './support/fake-bridge.js';

// A bridge whose save_settings answers only when the test releases it.
function heldSaves() {
  const pending = [];
  const calls = installBridge({}, (cmd) =>
    cmd === 'save_settings' ? new Promise((release) => pending.push(release)) : undefined,
  );
  const saves = () => calls.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings);
  return { pending, saves };
}

describe('SettingsCache', () => {
  beforeEach(() => SettingsCache.replace({}));

  it.each([
    [{ theme: 'alaro' }, { theme: 'alaro' }],
    [null, {}],
    [[1, 2], {}],
    ['text', {}],
    [7, {}],
  ])('replace(%j) caches %j', (loaded, cached) => {
    SettingsCache.replace(loaded);
    expect(SettingsCache.snapshot()).toEqual(cached);
  });

  it('keeps its own copy: changing a snapshot or the loaded object changes nothing', () => {
    const loaded = { theme: 'alaro' };
    SettingsCache.replace(loaded);
    loaded.theme = 'deia';
    SettingsCache.snapshot().theme = 'sineu';
    expect(SettingsCache.snapshot()).toEqual({ theme: 'alaro' });
  });

  it('merges top-level keys, keeps unknown ones and sends the whole object', async () => {
    const calls = installBridge({});
    SettingsCache.replace({ future: { x: [1] }, players: [{ id: 'a' }], theme: 'alaro' });
    await SettingsCache.update({ players: [{ id: 'b' }] });
    await SettingsCache.update({ theme: 'deia' });
    expect(calls.map((c) => c.args.settings)).toEqual([
      { future: { x: [1] }, players: [{ id: 'b' }], theme: 'alaro' },
      { future: { x: [1] }, players: [{ id: 'b' }], theme: 'deia' },
    ]);
  });

  it('runs writes one after another, each copying the object when it starts', async () => {
    const { pending, saves } = heldSaves();
    SettingsCache.update({ a: 1 });
    await flush();
    SettingsCache.update({ b: 2 });
    SettingsCache.update({ c: 3 });
    await flush();
    expect(saves()).toEqual([{ a: 1 }]); // the others wait for the first to finish

    pending.shift()();
    await flush();
    expect(saves()).toEqual([{ a: 1 }, { a: 1, b: 2, c: 3 }]);

    pending.shift()();
    await flush();
    expect(saves()).toHaveLength(3);
    expect(saves()[2]).toEqual({ a: 1, b: 2, c: 3 });
    pending.shift()();
    await flush();
    expect(pending).toEqual([]);
  });

  it('drops a failed write and goes on with the next', async () => {
    let n = 0;
    const calls = installBridge({ save_settings: () => (++n === 1 ? { err: 'write x: disk full' } : null) });
    const first = SettingsCache.update({ a: 1 });
    const second = SettingsCache.update({ a: 2 });
    await expect(first).resolves.toBeUndefined();
    await second;
    expect(calls.map((c) => c.args.settings)).toEqual([{ a: 2 }, { a: 2 }]);
  });
});
