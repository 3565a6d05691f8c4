// The user's Settings object, held whole and written back whole, one write after another.
import { saveSettings } from './commands.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';

let cached = {};
let chain = Promise.resolve();

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

export const SettingsCache = {
  // Anything but an object is taken as an empty one, so a later save cannot write a
  // value of another shape over the user's file.
  replace(settings) {
    cached = isPlainObject(settings) ? { ...settings } : {};
  },

  snapshot() {
    return { ...cached };
  },

  // Merges at once; the write copies the object only when its turn comes, so it carries
  // everything merged before it started. A failed write does not stop the ones after it,
  // and the next one that succeeds repairs the file. Resolves when this write has
  // finished; rejects with the back end's message when it failed.
  update(patch) {
    Object.assign(cached, patch);
    const write = chain.then(() => saveSettings({ ...cached }));
    chain = write.then(
      () => undefined,
      () => undefined,
    );
    return write.then(() => undefined);
  },

  // Resolves when every write asked for so far has finished.
  settled() {
    return chain;
  },
};

// Shows why a write of the settings failed; the action that asked for it stays applied
// on screen.
export function reportSettingsFailure(error) {
  showToast(t('settings.saveFailedToast', { error: String(error) }), 'error');
}
