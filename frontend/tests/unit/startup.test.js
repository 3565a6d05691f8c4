import { describe, it, expect, vi } from 'vitest';
import { runStartup } from '../../src/lib/shell/startup.js';

function recorder() {
  const log = [];
  const work = (name, fn = () => {}) => async () => {
    log.push(`start ${name}`);
    await new Promise((r) => setTimeout(r, 1));
    await fn();
    log.push(`end ${name}`);
  };
  return { log, work, progress: (p) => log.push(p) };
}

describe('runStartup', () => {
  it('runs each step after the one before and reports its progress after its work', async () => {
    const r = recorder();
    await runStartup(r.progress, [
      { progress: 35, work: [r.work('settings')] },
      { progress: 55, work: [] },
      { progress: 85, work: [r.work('players'), r.work('listen')] },
      { progress: 100, work: [r.work('update')] },
    ]);
    expect(r.log).toEqual([
      'start settings', 'end settings', 35, 55,
      'start players', 'end players', 'start listen', 'end listen', 85,
      'start update', 'end update', 100, 100,
    ]);
  });

  it('skips the steps after a failure, warns, and still ends at 100', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const r = recorder();
    await runStartup(r.progress, [
      { progress: 35, work: [r.work('settings')] },
      { progress: 85, work: [r.work('listen', () => Promise.reject('no bridge'))] },
      { progress: 100, work: [r.work('update')] },
    ]);
    expect(r.log).toEqual(['start settings', 'end settings', 35, 'start listen', 100]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]).toContain('no bridge');
    warn.mockRestore();
  });
});
