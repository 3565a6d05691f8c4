// The question asked before unsaved changes would be lost. One is open at a time.
export const UnsavedPrompt = $state({ open: false, name: '' });
let pending = null;

// Resolves with 'save', 'discard' or 'cancel'.
export function askUnsaved(name) {
  if (pending) return pending.promise;
  let resolve;
  const promise = new Promise((r) => (resolve = r));
  pending = { promise, resolve };
  UnsavedPrompt.name = name;
  UnsavedPrompt.open = true;
  return promise;
}

export function answerUnsaved(choice) {
  if (!pending) return;
  const { resolve } = pending;
  pending = null;
  UnsavedPrompt.open = false;
  resolve(choice);
}
