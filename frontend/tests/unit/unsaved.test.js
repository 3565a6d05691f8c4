import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { designStore as store, configureDesignStore } from '../../src/lib/designer/designStore.svelte.js';
import {
  configureProjectActions, newProject, load, loadLast, Busy,
} from '../../src/lib/designer/projectActions.svelte.js';
import { onCloseRequested } from '../../src/lib/shell/closeRequest.js';
import { savePreferences } from '../../src/lib/shell/preferences.js';
import { SettingsCache } from '../../src/lib/shell/settings-cache.js';
import { UnsavedPrompt, askUnsaved, answerUnsaved } from '../../src/lib/dialogs/unsavedPrompt.svelte.js';
import { installBridge, flush } from './support/fake-bridge.js';

const loaded = (name = 'x') => ({ design: { id: 'd-f', name, widgets: [], videos: [] }, path: `/shows/${name}.sig` });

beforeEach(() => {
  configureDesignStore({ updateSettings: () => undefined, translate: (k) => (k === 'design.newProjectName' ? 'New Project' : k) });
  store.projectPath = { path: null, lastKnownPath: '/shows/Last.sig' };
  store.clearCanvas();
  Busy.loading = false;
  Busy.saving = false;
});

describe('unsaved changes', () => {
  it.each([
    ['nothing done', () => {}, false],
    ['a widget added', () => store.addWidget(), true],
    ['a widget added and removed again by hand', () => store.removeSelected(store.addWidget()), false],
    ['a colour changed and changed back', () => {
      store.setBackgroundColor('#123456');
      store.setBackgroundColor('#000000');
    }, false],
    ['a project loaded', () => store.applyLoadedProject(loaded().design, loaded().path), false],
    ['an edit after a load', () => {
      store.applyLoadedProject(loaded().design, loaded().path);
      store.setFrameRate('30p');
    }, true],
    ['an edit, then saved', () => {
      store.addWidget();
      store.applySavedPath('/shows/Foyer.sig');
    }, false],
    ['an edit made while the save was written', () => {
      const written = store.serializeDesign();
      store.addWidget();
      store.applySavedPath('/shows/Foyer.sig', written);
    }, true],
    ['an edit, then New', () => {
      store.addWidget();
      store.clearCanvas();
    }, false],
  ])('%s', (_, act, unsaved) => {
    act();
    expect(store.hasUnsavedChanges()).toBe(unsaved);
  });
});

// Each of New, Load and "Load {name}" with a widget unsaved, and the user's answer.
describe('New and Load ask first', () => {
  let asked, calls, toasts;
  beforeEach(() => {
    asked = [];
    calls = [];
    toasts = [];
    configureProjectActions({
      loadProject: async () => (calls.push('load'), loaded('Picked')),
      loadProjectFrom: async (p) => (calls.push('load ' + p), loaded('Last')),
      saveProject: async () => (calls.push('save as'), null),
      saveProjectTo: async (_, p) => (calls.push('save ' + p), null),
      showToast: (m, kind) => toasts.push([kind, m]),
      askUnsaved: async (name) => (asked.push(name), answer),
    });
    store.addWidget();
  });
  let answer;

  const actions = [
    ['New', newProject, 'New Project', []],
    ['Load', load, 'Picked', ['load']],
    ['Load {name}', loadLast, 'Last', ['load /shows/Last.sig']],
  ];

  it.each(actions)('%s: Cancel leaves everything as it was', async (_, act) => {
    answer = 'cancel';
    const before = store.design;
    await act();
    expect(asked).toEqual(['New Project']);
    expect(store.design).toBe(before);
    expect(calls).toEqual([]);
    expect(toasts).toEqual([]);
  });

  it.each(actions)("%s: Don't Save goes on", async (_, act, name, made) => {
    answer = 'discard';
    await act();
    expect(calls).toEqual(made);
    expect(store.design.name).toBe(name);
    expect(store.design.widgets).toEqual([]);
    expect(store.hasUnsavedChanges()).toBe(false);
  });

  it.each(actions)('%s: Save without a path is Save As; cancelling it cancels the action', async (_, act) => {
    answer = 'save';
    const before = store.design;
    await act();
    expect(calls).toEqual(['save as']);
    expect(store.design).toBe(before);
  });

  it.each(actions)('%s: Save that fails cancels the action', async (_, act) => {
    answer = 'save';
    store.projectPath = { path: '/shows/Foyer.sig', lastKnownPath: '/shows/Last.sig' };
    configureProjectActions({ saveProjectTo: async () => Promise.reject('write /shows/Foyer.sig: No space left on device (os error 28)') });
    await act();
    expect(store.design.widgets).toHaveLength(1);
    expect(toasts).toEqual([['error', 'Save failed: write /shows/Foyer.sig: No space left on device (os error 28)']]);
  });

  it.each(actions)('%s: Save that writes goes on', async (_, act, name, made) => {
    answer = 'save';
    store.projectPath = { path: '/shows/Foyer.sig', lastKnownPath: '/shows/Last.sig' };
    await act();
    expect(calls).toEqual(['save /shows/Foyer.sig', ...made]);
    expect(store.design.name).toBe(name);
  });

  it('nothing asks without unsaved changes', async () => {
    store.clearCanvas();
    await load();
    expect(asked).toEqual([]);
    expect(calls).toEqual(['load']);
  });
});

describe('a close of the window', () => {
  let bridge;
  const answers = () => bridge.filter((c) => c.cmd === 'answer_close_request').map((c) => c.args.answer);
  beforeEach(() => {
    SettingsCache.replace({});
    bridge = installBridge({ save_project: null });
    configureProjectActions({ askUnsaved, saveProject: async () => null });
  });
  afterEach(() => answerUnsaved('cancel'));

  it('without unsaved changes closes at once, after the waiting settings write', async () => {
    vi.useFakeTimers();
    savePreferences();
    await onCloseRequested();
    vi.useRealTimers();
    expect(bridge.map((c) => c.cmd)).toEqual(['save_settings', 'discard_draft', 'answer_close_request']);
    expect(answers()).toEqual(['close']);
  });

  it.each([
    ['cancel', ['asking', 'stay']],
    ['discard', ['asking', 'close']],
    ['save', ['asking', 'stay']], // Save As, cancelled in its file dialog
  ])('with unsaved changes asks first; %s answers %j', async (choice, said) => {
    store.addWidget();
    const closing = onCloseRequested();
    await flush();
    expect(UnsavedPrompt).toEqual({ open: true, name: 'New Project' });
    expect(answers()).toEqual(['asking']);
    answerUnsaved(choice);
    await closing;
    expect(answers()).toEqual(said);
  });

  it('while another question is open the window stays', async () => {
    store.addWidget();
    const loading = newProject();
    await flush();
    await onCloseRequested();
    expect(answers()).toEqual(['stay']);
    answerUnsaved('cancel');
    await loading;
  });
});
