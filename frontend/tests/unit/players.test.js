import { describe, it, expect, beforeEach, vi } from 'vitest';
import { installBridge, flush } from './support/fake-bridge.js';
import { SettingsCache } from '../../src/lib/shell/settings-cache.js';
import { UploadTracker, trackerFor, forgetTracker, listenUploadProgress } from '../../src/lib/players/uploadTracker.svelte.js';
import {
  PlayersStore, loadPlayers, addPlayer, updatePlayer, removePlayer, mergeDeviceInfo, playerRecord,
} from '../../src/lib/players/playersStore.svelte.js';
import { uploadRecord, editFields } from '../../src/lib/players/cardActions.js';

const emit = (playerId, stage, message) => window.__zirerirEmit('upload:progress', { playerId, stage, message });

// A bridge whose upload_to_player answers only when the test settles it, per player id.
function heldUploads() {
  const pending = {};
  const calls = installBridge(
    { upload_to_player: (args) => pending[args.player.id].answer },
    (cmd, args) =>
      cmd === 'upload_to_player'
        ? new Promise((release) => (pending[args.player.id] = { release, answer: null }))
        : undefined,
  );
  const settle = async (id, answer) => {
    pending[id].answer = answer;
    pending[id].release();
    await flush(20);
  };
  return { calls, settle };
}

const full = (over = {}) => ({
  name: '', ip: '', https: false, dwsUsername: 'admin', dwsPassword: '', model: '', uniqueId: '', bootVersion: '', osVersion: '', ...over,
});

describe('UploadTracker', () => {
  it('passes through idle, uploading and success; progress counts only while uploading', async () => {
    const { settle } = heldUploads();
    const tracker = new UploadTracker('player-1');
    tracker._onProgress('connecting', 'Connecting to player...');
    expect(tracker.state).toEqual({ phase: 'idle', stage: '', message: '', error: '' });

    const run = tracker.start({ id: 'd-1' }, { id: 'player-1' });
    expect(tracker.state).toEqual({ phase: 'uploading', stage: 'starting', message: 'Starting upload…', error: '' });
    await flush();
    tracker._onProgress('connecting', 'Connecting to player...');
    tracker._onProgress('done', 'Upload complete.');
    expect(tracker.state).toMatchObject({ stage: 'done', message: 'Upload complete.' });

    await settle('player-1', { model: 'XD1035', uniqueId: 'U1', bootVersion: 'b', osVersion: 'o' });
    await expect(run).resolves.toEqual({ model: 'XD1035', uniqueId: 'U1', bootVersion: 'b', osVersion: 'o' });
    expect(tracker.state).toEqual({ phase: 'success', stage: 'done', message: 'Upload complete', error: '' });

    tracker._onProgress('rebooting', 'Rebooting player...');
    expect(tracker.state).toEqual({ phase: 'success', stage: 'done', message: 'Upload complete', error: '' });
  });

  it('a failure sets the error and the message to the back end text, passes it on, and the next start clears it', async () => {
    const { settle } = heldUploads();
    const tracker = new UploadTracker('player-1');
    const run = tracker.start({}, { id: 'player-1' });
    await flush();
    tracker._onProgress('compiling', 'Compiling BrightScript...');
    await settle('player-1', { err: 'compile: too many video windows (3 > 2)' });
    await expect(run).rejects.toBe('compile: too many video windows (3 > 2)');
    expect(tracker.state).toEqual({
      phase: 'error', stage: 'compiling', message: 'compile: too many video windows (3 > 2)', error: 'compile: too many video windows (3 > 2)',
    });
    tracker._onProgress('rebooting', 'Rebooting player...');
    expect(tracker.state.stage).toBe('compiling');

    const again = tracker.start({}, { id: 'player-1' });
    expect(tracker.state).toEqual({ phase: 'uploading', stage: 'starting', message: 'Starting upload…', error: '' });
    await flush();
    await settle('player-1', {});
    await again;
    expect(tracker.state.phase).toBe('success');
  });
});

describe('tracker registry and progress events', () => {
  it('routes events by player id to two uploads in parallel, drops unknown and forgotten ids', async () => {
    const { settle } = heldUploads();
    await listenUploadProgress();
    await listenUploadProgress(); // a second subscription would deliver every event twice
    const a = trackerFor('player-a');
    const b = trackerFor('player-b');
    expect(trackerFor('player-a')).toBe(a);

    const runA = a.start({}, { id: 'player-a' });
    const runB = b.start({}, { id: 'player-b' });
    await flush();
    const seen = [];
    const watch = vi.spyOn(b, '_onProgress').mockImplementation(function (...args) {
      seen.push(args);
      return UploadTracker.prototype._onProgress.apply(this, args);
    });
    emit('player-a', 'connecting', 'Connecting to player...');
    emit('player-b', 'connecting', 'Connecting to player...');
    emit('player-a', 'compiling', 'Compiling BrightScript...');
    emit('player-gone', 'uploading-script', 'Uploading autorun.brs...');
    window.__zirerirEmit('upload:progress', null);
    expect(a.state).toMatchObject({ stage: 'compiling', message: 'Compiling BrightScript...' });
    expect(b.state).toMatchObject({ stage: 'connecting', message: 'Connecting to player...' });
    expect(seen).toEqual([['connecting', 'Connecting to player...']]);
    watch.mockRestore();

    await settle('player-a', {});
    await runA;
    emit('player-a', 'done', 'Upload complete.'); // late: after the answer
    emit('player-b', 'uploading-background', 'Uploading background image...');
    expect(a.state).toMatchObject({ phase: 'success', message: 'Upload complete' });
    expect(b.state).toMatchObject({ phase: 'uploading', stage: 'uploading-background' });

    forgetTracker('player-b');
    emit('player-b', 'rebooting', 'Rebooting player...');
    expect(b.state.stage).toBe('uploading-background');
    expect(trackerFor('player-b')).not.toBe(b);
    await settle('player-b', {});
    await runB;
  });
});

describe('PlayersStore', () => {
  let calls;
  beforeEach(() => {
    calls = installBridge({});
    SettingsCache.replace({});
    PlayersStore.list = [];
  });
  const lastSaved = async () => {
    await flush(20);
    return calls.filter((c) => c.cmd === 'save_settings').at(-1)?.args.settings;
  };

  it.each([
    ['missing', undefined, []],
    ['an object', { a: {} }, []],
    ['a text', 'x', []],
    ['empty', [], []],
    ['defaults for absent and null keys, no id invented', [{ name: 'Gate', dwsUsername: null }], [full({ name: 'Gate' })]],
    ['other types kept, unknown keys dropped, key order of the record',
      [{ extra: true, osVersion: 7, https: 'yes', id: 'player-1', ip: '10.1.1.1' }],
      [{ id: 'player-1', ...full({ ip: '10.1.1.1', https: 'yes', osVersion: 7 }) }]],
    ['an entry that is no object', [3], [full()]],
  ])('loadPlayers with %s', (_, players, list) => {
    SettingsCache.replace(players === undefined ? {} : { players });
    loadPlayers();
    expect(PlayersStore.list).toEqual(list);
    expect(PlayersStore.list.map((p) => Object.keys(p))).toEqual(list.map((p) => Object.keys(p)));
    expect(calls).toEqual([]);
  });

  it('adds, updates and removes, saving the whole list with the other settings each time', async () => {
    SettingsCache.replace({ theme: 'deia' });
    const id = addPlayer();
    expect(id).toMatch(/^player-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(await lastSaved()).toEqual({ theme: 'deia', players: [{ id, ...full({ name: 'New Player' }) }] });

    const before = PlayersStore.list;
    updatePlayer(id, { ip: '10.0.0.9' });
    expect(PlayersStore.list).not.toBe(before);
    expect((await lastSaved()).players[0].ip).toBe('10.0.0.9');

    const count = calls.length;
    updatePlayer('player-none', { ip: 'x' });
    expect((await lastSaved()).players).toEqual([{ id, ...full({ name: 'New Player', ip: '10.0.0.9' }) }]);
    expect(calls.length).toBe(count + 1);

    const tracker = trackerFor(id);
    removePlayer(id);
    expect(trackerFor(id)).not.toBe(tracker);
    expect(await lastSaved()).toEqual({ theme: 'deia', players: [] });
  });

  it('merging an upload answer writes the four device keys and nothing else of it', async () => {
    SettingsCache.replace({ players: [{ id: 'player-1', name: 'Lobby', ip: '10.0.0.5', dwsPassword: 'pw', model: 'old' }, { id: 'player-2' }] });
    loadPlayers();
    mergeDeviceInfo('player-1', { model: 'XD1035', uniqueId: 'U1', bootVersion: 'b', id: 'player-2', name: 'evil', dwsPassword: '', osVersion: 5 });
    expect((await lastSaved()).players).toEqual([
      { id: 'player-1', ...full({ name: 'Lobby', ip: '10.0.0.5', dwsPassword: 'pw', model: 'XD1035', uniqueId: 'U1', bootVersion: 'b' }) },
      { id: 'player-2', ...full() },
    ]);
  });

  it('playerRecord copies, so a stored object is never changed', () => {
    const s = { id: 'p', name: 'n' };
    const r = playerRecord(s);
    r.name = 'changed';
    expect(s).toEqual({ id: 'p', name: 'n' });
  });
});

describe('card records', () => {
  const storedRecord = { id: 'player-1', ...full({ name: 'Stored', ip: '1.1.1.1', model: 'XD', uniqueId: 'U', bootVersion: 'b', osVersion: 'o' }) };

  it.each([
    ['edits trimmed where the address and name are', { name: '  Hall ', ip: ' 10.0.0.6 ', https: true, dwsUsername: ' admin ', dwsPassword: ' pw ' },
      { name: 'Hall', ip: '10.0.0.6', https: true, dwsUsername: ' admin ', dwsPassword: ' pw ' }],
    ['a blank name sends the fallback', { name: '   ', ip: '', https: false, dwsUsername: '', dwsPassword: '' },
      { name: 'Player', ip: '', https: false, dwsUsername: '', dwsPassword: '' }],
  ])('upload record: %s', (_, fields, expected) => {
    expect(uploadRecord(storedRecord, fields)).toEqual({ id: 'player-1', ...expected, model: 'XD', uniqueId: 'U', bootVersion: 'b', osVersion: 'o' });
    expect(Object.keys(uploadRecord(storedRecord, fields))).toEqual(
      ['id', 'name', 'ip', 'https', 'dwsUsername', 'dwsPassword', 'model', 'uniqueId', 'bootVersion', 'osVersion'],
    );
  });

  it('edit fields show stored values of another type as text', () => {
    expect(editFields({ name: 5, ip: null, https: 'yes', dwsUsername: 'admin', dwsPassword: 'pw' })).toEqual({
      name: '5', ip: '', https: false, dwsUsername: 'admin', dwsPassword: 'pw',
    });
  });
});

describe('uploads a page before this one started', () => {
  it('a running one shows on its card with its stage and later events, and its answer arrives there', async () => {
    const { ToastQueue } = await import('../../src/lib/toast/toast.svelte.js');
    const { recoverUploads } = await import('../../src/lib/players/cardActions.js');
    ToastQueue.splice(0);
    let release;
    const calls = installBridge({
      upload_states: [
        { playerId: 'player-run', running: true, stage: 'uploading-script', message: 'Uploading autorun.brs...' },
        { playerId: 'player-bad', running: false, stage: 'connecting', message: 'Connecting to player...', error: 'connect 10.0.0.6: Connection refused' },
        { playerId: 'player-ok', running: false, stage: 'done', message: 'Upload complete.', info: { model: 'XT1144' } },
        'not a state',
      ],
      await_upload: () => ({ model: 'XD1035', uniqueId: 'U1', bootVersion: 'b', osVersion: 'o' }),
    }, (cmd) => (cmd === 'await_upload' ? new Promise((r) => (release = r)) : undefined));
    SettingsCache.replace({ players: [{ id: 'player-run', name: 'Lobby' }, { id: 'player-bad', name: 'Hall' }, { id: 'player-ok', name: 'Bar' }] });
    loadPlayers();
    await listenUploadProgress();
    await recoverUploads();
    const run = trackerFor('player-run');
    expect(run.state).toEqual({ phase: 'uploading', stage: 'uploading-script', message: 'Uploading autorun.brs...', error: '' });
    expect(trackerFor('player-bad').state).toMatchObject({ phase: 'error', error: 'connect 10.0.0.6: Connection refused' });
    expect(trackerFor('player-ok').state.phase).toBe('success');
    emit('player-run', 'rebooting', 'Rebooting player...');
    expect(run.state.stage).toBe('rebooting');
    expect(calls.filter((c) => c.cmd === 'await_upload').map((c) => c.args)).toEqual([{ playerId: 'player-run' }]);

    release();
    await flush(30);
    expect(run.state.phase).toBe('success');
    expect(ToastQueue.map((t) => t.msg)).toEqual(['Uploaded to Lobby']);
    const saved = calls.filter((c) => c.cmd === 'save_settings').at(-1).args.settings.players;
    expect(saved.find((p) => p.id === 'player-run').model).toBe('XD1035');
    expect(saved.find((p) => p.id === 'player-ok').model).toBe('XT1144');
  });
});
