import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { showToast, ToastQueue } from '../../src/lib/toast/toast.svelte.js';

describe('showToast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.runAllTimers();
    vi.useRealTimers();
  });

  it('queues toasts in order with fresh ids; each leaves after its own time', () => {
    const first = ToastQueue.length ? ToastQueue.at(-1).id : 0;
    showToast('Downloading update …', 'info', 8000);
    showToast('Saved a.sig', 'success');
    showToast('Saved a.sig', 'success');
    showToast('plain');
    expect(ToastQueue.map((x) => [x.id - first, x.msg, x.kind])).toEqual([
      [1, 'Downloading update …', 'info'],
      [2, 'Saved a.sig', 'success'],
      [3, 'Saved a.sig', 'success'],
      [4, 'plain', 'info'],
    ]);
    vi.advanceTimersByTime(3499);
    expect(ToastQueue).toHaveLength(4);
    vi.advanceTimersByTime(1);
    expect(ToastQueue.map((x) => x.id - first)).toEqual([1]);
    vi.advanceTimersByTime(4500);
    expect(ToastQueue).toHaveLength(0);
  });

  it('never reuses an id', () => {
    showToast('a', 'info', 10);
    const a = ToastQueue.at(-1).id;
    vi.advanceTimersByTime(10);
    showToast('b', 'info', 10);
    expect(ToastQueue.at(-1).id).toBe(a + 1);
  });
});
