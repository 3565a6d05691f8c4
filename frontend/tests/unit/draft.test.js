import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { designStore as store, configureDesignStore } from '../../src/lib/designer/designStore.svelte.js';
import { feedbackForm } from '../../src/lib/feedback/feedbackForm.svelte.js';
import { recoverDraft, announceRecoveredDraft, endDraft, DRAFT_DELAY_MS } from '../../src/lib/shell/draft.svelte.js';
import { ToastQueue } from '../../src/lib/toast/toast.svelte.js';
import { installBridge, flush } from './support/fake-bridge.js';

const widget = { id: 'w-1', kind: 'html', x: 10, y: 20, width: 300, height: 200, url: 'https://example.com/' };
const base = { id: 'd-1', name: 'Lobby', targetWidth: 1920, targetHeight: 1080, widgets: [], videos: [] };
const kept = (over = {}) => JSON.stringify({
  format: 1, design: { ...base, widgets: [widget] }, clean: base, unsaved: true,
  path: '/shows/Lobby.sig', lastKnownPath: '/shows/Lobby.sig',
  feedback: { name: 'Ana', company: '', email: 'ana@example.com', subject: 'bug', message: '<b>It broke</b>' }, ...over,
});

let calls;
const drafts = () => calls.filter((c) => c.cmd === 'save_draft').map((c) => JSON.parse(c.args.text));

function start(answer = null) {
  calls = installBridge({ load_draft: answer });
  return recoverDraft();
}

beforeEach(() => {
  vi.useFakeTimers();
  configureDesignStore({ updateSettings: () => undefined, translate: (k) => (k === 'design.newProjectName' ? 'New Project' : k) });
  store.projectPath = { path: null, lastKnownPath: null };
  store.clearCanvas();
  feedbackForm.clear();
  ToastQueue.splice(0);
});
afterEach(async () => {
  await endDraft();
  vi.useRealTimers();
});

describe('the draft is kept', () => {
  it('a moment after a burst of edits, once, with the design, its state and the feedback text', async () => {
    await start();
    store.addWidget();
    await flush();
    vi.advanceTimersByTime(DRAFT_DELAY_MS / 2);
    store.setFrameRate('30p');
    feedbackForm.name = 'Ana';
    await flush();
    expect(drafts()).toEqual([]);
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
    expect(drafts()).toHaveLength(1);
    const [d] = drafts();
    expect(d).toMatchObject({ unsaved: true, path: null, clean: { widgets: [] }, feedback: { name: 'Ana', subject: 'general' } });
    expect(d.design.widgets).toHaveLength(1);
    expect(d.design.frameRate).toBe('30p');
  });

  it('edits made while a write is on its way are written after it', async () => {
    const pending = [];
    calls = installBridge({ load_draft: null }, (cmd) => (cmd === 'save_draft' ? new Promise((r) => pending.push(r)) : undefined));
    await recoverDraft();
    store.addWidget();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
    store.addWidget();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS * 3);
    expect(drafts().map((d) => d.design.widgets.length)).toEqual([1]);
    pending.shift()();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
    expect(drafts().map((d) => d.design.widgets.length)).toEqual([1, 2]);
    pending.shift()();
  });

  it('a normal close removes it and keeps nothing after', async () => {
    await start();
    store.addWidget();
    await flush();
    await endDraft();
    store.addWidget();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS * 2);
    expect(calls.map((c) => c.cmd)).toEqual(['load_draft', 'discard_draft']);
  });
});

describe('a kept draft at start-up', () => {
  it('comes back still unsaved, with its path and the feedback text, and says so', async () => {
    await start(kept());
    expect(store.design.name).toBe('Lobby');
    expect(store.design.widgets.map((w) => [w.id, w.url])).toEqual([['w-1', 'https://example.com/']]);
    expect(store.hasUnsavedChanges()).toBe(true);
    expect(store.projectPath).toEqual({ path: '/shows/Lobby.sig', lastKnownPath: '/shows/Lobby.sig' });
    expect(feedbackForm.draftFields()).toEqual({ name: 'Ana', company: '', email: 'ana@example.com', subject: 'bug', message: '<b>It broke</b>' });
    announceRecoveredDraft();
    expect(ToastQueue.map(({ msg, kind }) => [kind, msg])).toEqual([['info', 'Recovered unsaved work on “Lobby”']]);

    // an edit undone by hand after the recovery leaves nothing unsaved
    store.removeSelected(store.selectElement('widget', 'w-1'));
    expect(store.hasUnsavedChanges()).toBe(false);
  });

  it.each([
    ['none', null],
    ['a fresh design with nothing typed', kept({ design: base, clean: base, unsaved: false, path: null, feedback: {} })],
    ['text that is no JSON', '{"format":1,'],
    ['another format', kept({ format: 2 })],
    ['no design', kept({ design: 'x' })],
  ])('%s: nothing is recovered or announced', async (_, text) => {
    await start(text);
    expect(store.design.name).toBe('New Project');
    expect(store.hasUnsavedChanges()).toBe(false);
    announceRecoveredDraft();
    expect(ToastQueue).toEqual([]);
  });

  it('a failing read starts fresh and keeps the work from then on', async () => {
    await start({ err: 'read draft.json: Is a directory (os error 21)' });
    store.addWidget();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
    expect(drafts()).toHaveLength(1);
  });
});
