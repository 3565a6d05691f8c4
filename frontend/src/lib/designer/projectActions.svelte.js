// The File menu's project actions. Each runs at most once at a time per kind (load, save);
// a cancelled dialog is no failure and shows nothing.
import { designStore as store } from './designStore.svelte.js';
import { loadProject, loadProjectFrom, saveProject, saveProjectTo } from '../shell/commands.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';

export const Busy = $state({ loading: false, saving: false });

// Replaceable in tests.
const deps = { loadProject, loadProjectFrom, saveProject, saveProjectTo, showToast };
export function configureProjectActions(next) {
  Object.assign(deps, next);
}

export function newProject() {
  store.clearCanvas();
  deps.showToast(t('toolbar.clearedToast'), 'success');
}

async function runLoad(call) {
  if (Busy.loading) return;
  Busy.loading = true;
  try {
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

export async function saveAs() {
  if (Busy.saving) return;
  Busy.saving = true;
  try {
    const path = await deps.saveProject(store.serializeDesign());
    if (path) {
      store.applySavedPath(path);
      deps.showToast(t('toolbar.savedToast', { path }), 'success');
    }
  } catch (error) {
    deps.showToast(t('toolbar.saveFailedToast', { error }), 'error');
  } finally {
    Busy.saving = false;
  }
}

export async function save() {
  if (Busy.saving) return;
  const path = store.projectPath.path;
  if (path === null) return saveAs();
  Busy.saving = true;
  try {
    await deps.saveProjectTo(store.serializeDesign(), path);
    deps.showToast(t('toolbar.savedToast', { path }), 'success');
  } catch (error) {
    deps.showToast(t('toolbar.saveFailedToast', { error }), 'error');
  } finally {
    Busy.saving = false;
  }
}
