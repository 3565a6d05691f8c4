// The File menu's project actions. Each runs at most once at a time per kind (load, save);
// a cancelled dialog is no failure and shows nothing. New and the two Loads first ask what
// to do with unsaved changes.
import { designStore as store } from './designStore.svelte.js';
import { loadProject, loadProjectFrom, saveProject, saveProjectTo } from '../shell/commands.js';
import { askUnsaved } from '../dialogs/unsavedPrompt.svelte.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';

export const Busy = $state({ loading: false, saving: false });

// Replaceable in tests.
const deps = { loadProject, loadProjectFrom, saveProject, saveProjectTo, showToast, askUnsaved };
export function configureProjectActions(next) {
  Object.assign(deps, next);
}

// True when the design may be replaced: nothing is unsaved, the user saved it, or chose
// Don't Save. Cancel, a cancelled Save As and a failed save keep it.
export async function confirmDiscard() {
  if (!store.hasUnsavedChanges()) return true;
  const choice = await deps.askUnsaved(store.design.name);
  if (choice === 'discard') return true;
  if (choice === 'save') return save();
  return false;
}

export async function newProject() {
  if (!(await confirmDiscard())) return;
  store.clearCanvas();
  deps.showToast(t('toolbar.clearedToast'), 'success');
}

async function runLoad(call) {
  if (Busy.loading) return;
  Busy.loading = true;
  try {
    if (!(await confirmDiscard())) return;
    const result = await call();
    if (result) {
      store.applyLoadedProject(result.design, result.path);
      deps.showToast(t('toolbar.loadedToast', { name: store.design.name }), 'success');
    }
  } catch (error) {
    deps.showToast(t('toolbar.loadFailedToast', { error }), 'error');
  } finally {
    Busy.loading = false;
  }
}

export function load() {
  return runLoad(() => deps.loadProject());
}

export function loadLast() {
  const last = store.projectPath.lastKnownPath;
  if (last === null || Busy.loading) return Promise.resolve();
  return runLoad(() => deps.loadProjectFrom(last));
}

// Each resolves true when the design was written.
export async function saveAs() {
  if (Busy.saving) return false;
  Busy.saving = true;
  try {
    const design = store.serializeDesign();
    const path = await deps.saveProject(design);
    if (!path) return false;
    store.applySavedPath(path, design);
    deps.showToast(t('toolbar.savedToast', { path }), 'success');
    return true;
  } catch (error) {
    deps.showToast(t('toolbar.saveFailedToast', { error }), 'error');
    return false;
  } finally {
    Busy.saving = false;
  }
}

export async function save() {
  if (Busy.saving) return false;
  const path = store.projectPath.path;
  if (path === null) return saveAs();
  Busy.saving = true;
  try {
    const design = store.serializeDesign();
    await deps.saveProjectTo(design, path);
    store.markSaved(design);
    deps.showToast(t('toolbar.savedToast', { path }), 'success');
    return true;
  } catch (error) {
    deps.showToast(t('toolbar.saveFailedToast', { error }), 'error');
    return false;
  } finally {
    Busy.saving = false;
  }
}
