import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { SettingsCache } from '../../src/lib/shell/settings-cache.js';
import { savePreferences, PREFERENCES_DELAY_MS } from '../../src/lib/shell/preferences.js';
import { addPlayer, loadPlayers, playerRecord } from '../../src/lib/players/playersStore.svelte.js';
import { saveFromCard, deleteFromCard } from '../../src/lib/players/cardActions.js';
import { ToastQueue } from '../../src/lib/toast/toast.svelte.js';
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

  it('a failed write rejects with the back end message, and the next one still writes everything', async () => {
    let n = 0;
    const calls = installBridge({ save_settings: () => (++n === 1 ? { err: 'write x: disk full' } : null) });
    const first = SettingsCache.update({ a: 1 });
    const second = SettingsCache.update({ b: 2 });
    await expect(first).rejects.toBe('write x: disk full');
    await expect(second).resolves.toBeUndefined();
    expect(calls.map((c) => c.args.settings)).toEqual([{ a: 1, b: 2 }, { a: 1, b: 2 }]);
  });
});

// Every action whose result lives in the settings, with the write failing.
describe('a failed settings write is shown', () => {
  const stored = { id: 'player-1', ...playerRecord({ name: 'Lobby' }) };
  const fields = { name: 'Lobby', ip: '10.0.0.7', https: false, dwsUsername: 'admin', dwsPassword: 'pw' };
  const toasts = () => ToastQueue.map(({ msg, kind }) => ({ msg, kind }));

  beforeEach(() => {
    vi.useFakeTimers();
    ToastQueue.splice(0);
    SettingsCache.replace({ players: [stored] });
    loadPlayers();
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['+ Add Player', () => addPlayer()],
    ['a player\'s Save', () => saveFromCard(stored, fields)],
    ['a player\'s Delete', () => deleteFromCard(stored)],
    ['theme, mode, language or inspector width', () => savePreferences()],
  ])('%s shows the back end message and no success', async (_, act) => {
    installBridge({ save_settings: { err: 'write settings.json: No space left on device (os error 28)' } });
    act();
    await vi.advanceTimersByTimeAsync(PREFERENCES_DELAY_MS);
    await flush(20);
    expect(toasts()).toEqual([
      { msg: 'Settings not saved: write settings.json: No space left on device (os error 28)', kind: 'error' },
    ]);
  });

  it('a player\'s Save that is written says so', async () => {
    installBridge({});
    await saveFromCard(stored, fields);
    expect(toasts()).toEqual([{ msg: 'Saved Lobby', kind: 'success' }]);
  });
});
