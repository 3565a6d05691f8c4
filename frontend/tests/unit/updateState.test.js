import { describe, it, expect, beforeEach, vi } from 'vitest';
import { installBridge, flush } from './support/fake-bridge.js';
import { UpdateState, checkForUpdate, installUpdate, silentUpdateCheck } from '../../src/lib/topbar/updateState.svelte.js';
import { ToastQueue } from '../../src/lib/toast/toast.svelte.js';

const info = (over = {}) => ({ available: false, current: '35.0907', latest: '35.1001', url: 'https://u.example/setup.exe', sha256: 'ab12', ...over });

function reset(state = 'idle', fields = {}) {
  Object.assign(UpdateState, { state, current: '', latest: '', url: '', sha256: '', ...fields });
  ToastQueue.splice(0);
}
const toasts = () => ToastQueue.map(({ msg, kind }) => [msg, kind]);
const commands = (calls) => calls.map((c) => c.cmd);

describe('UpdateState', () => {
  let warn;
  beforeEach(() => {
    reset();
    warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    return () => warn.mockRestore();
  });

  it.each([
    ['silent, nothing new', false, info(), 'current', [], []],
    ['silent, update offered: no install yet', false, info({ available: true }), 'available', [], []],
    ['interactive, nothing new', true, info(), 'current', [], [['You are up to date', 'success']]],
    ['interactive, a non-boolean available counts as none', true, info({ available: 'yes' }), 'current', [], [['You are up to date', 'success']]],
    ['interactive, update offered: installs at once', true, info({ available: true }), 'downloading', ['run_update'], [['Downloading update …', 'info']]],
  ])('check: %s', async (_, interactive, answer, state, extra, shown) => {
    const calls = installBridge({ check_update: answer, run_update: null });
    await checkForUpdate(interactive);
    expect(UpdateState).toEqual({ state, current: '35.0907', latest: '35.1001', url: 'https://u.example/setup.exe', sha256: 'ab12' });
    expect(commands(calls)).toEqual(['check_update', ...extra]);
    if (extra.length) expect(calls[1].args).toEqual({ url: 'https://u.example/setup.exe', sha256: 'ab12' });
    expect(toasts()).toEqual(shown);
  });

  it.each([
    ['the command fails', { err: 'encode failed' }],
    ['the answer is no object', null],
  ])('a check where %s ends in "error" with a console warning and no toast, also when interactive', async (_, answer) => {
    reset('available', { url: 'https://old/setup.exe' });
    installBridge({ check_update: answer });
    await checkForUpdate(true);
    expect(UpdateState.state).toBe('error');
    expect(UpdateState.url).toBe('https://old/setup.exe');
    expect(warn.mock.calls[0][0]).toBe('update check failed');
    expect(toasts()).toEqual([]);
  });

  it.each(['checking', 'downloading'])('a check while %s does nothing', async (state) => {
    reset(state);
    const calls = installBridge({ check_update: info({ available: true }) });
    await checkForUpdate(true);
    expect(UpdateState.state).toBe(state);
    expect(calls).toEqual([]);
  });

  it('shows "checking" while the check runs; a second check meanwhile is ignored', async () => {
    let release;
    const calls = installBridge({ check_update: info() }, () => new Promise((r) => (release = r)));
    const first = silentUpdateCheck();
    await flush();
    expect(UpdateState.state).toBe('checking');
    await checkForUpdate(true);
    release();
    await first;
    expect(commands(calls)).toEqual(['check_update']);
    expect(UpdateState.state).toBe('current');
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['idle', 'https://u/setup.exe'],
    ['current', 'https://u/setup.exe'],
    ['error', 'https://u/setup.exe'],
    ['checking', 'https://u/setup.exe'],
    ['downloading', 'https://u/setup.exe'],
    ['available', ''],
  ])('install from "%s" with url %j does nothing', async (state, url) => {
    reset(state, { url });
    const calls = installBridge({ run_update: null });
    await installUpdate();
    expect(UpdateState.state).toBe(state);
    expect(calls).toEqual([]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['the back end\'s message as it is', 'the update setup.exe cannot be installed on this system; it was saved to /home/u/.cache/x', 'the update setup.exe cannot be installed on this system; it was saved to /home/u/.cache/x'],
    ['the general text for an empty message', ' ', 'Update download failed - please try again later.'],
  ])('a failed download toasts %s', async (_, err, shown) => {
    reset('available', { url: 'https://u/setup.exe', sha256: 'ab' });
    installBridge({ run_update: { err } });
    await installUpdate();
    expect(UpdateState.state).toBe('available');
    expect(toasts()).toEqual([['Downloading update …', 'info'], [shown, 'error']]);
  });

  it('a failed download returns to "available" with the error toast; the next try works', async () => {
    reset('available', { url: 'https://u/setup.exe', sha256: '' });
    let fail = true;
    const calls = installBridge({ run_update: () => (fail ? { err: 'sha256 mismatch' } : null) });
    await installUpdate();
    expect(UpdateState.state).toBe('available');
    expect(toasts()).toEqual([['Downloading update …', 'info'], ['sha256 mismatch', 'error']]);
    expect(warn.mock.calls[0]).toEqual(['update download failed', 'sha256 mismatch']);

    fail = false;
    await installUpdate();
    expect(UpdateState.state).toBe('downloading');
    expect(calls.map((c) => c.args)).toEqual([{ url: 'https://u/setup.exe', sha256: '' }, { url: 'https://u/setup.exe', sha256: '' }]);
  });

  it('keeps the toasts on for their own times', async () => {
    vi.useFakeTimers();
    try {
      reset('available', { url: 'https://u/setup.exe' });
      installBridge({ run_update: { err: 'x' } });
      await installUpdate();
      expect(toasts().length).toBe(2);
      vi.advanceTimersByTime(5999);
      expect(toasts().map(([, k]) => k)).toEqual(['info', 'error']);
      vi.advanceTimersByTime(1);
      expect(toasts().map(([, k]) => k)).toEqual(['info']);
      vi.advanceTimersByTime(2000);
      expect(toasts()).toEqual([]);

      installBridge({ check_update: info() });
      reset('idle');
      await checkForUpdate(true);
      vi.advanceTimersByTime(3499);
      expect(toasts().length).toBe(1);
      vi.advanceTimersByTime(1);
      expect(toasts()).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});
