// The user's Settings object, held whole and written back whole, one write after another.
import { saveSettings } from './commands.js';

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
  // everything merged before it started. A failed write is dropped; the next one repairs it.
  // Resolves when this write has finished.
  update(patch) {
    Object.assign(cached, patch);
    chain = chain.then(() => saveSettings({ ...cached })).then(
      () => undefined,
      () => undefined,
    );
    return chain;
  },
};
