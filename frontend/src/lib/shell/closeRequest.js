// The window's close, asked of the page by the program: unsaved changes are asked about,
// waiting settings writes are written, and only then may the window close.
import { listen } from '../bridge.js';
import { answerCloseRequest } from './commands.js';
import { flushPreferences } from './preferences.js';
import { SettingsCache } from './settings-cache.js';
import { designStore } from '../designer/designStore.svelte.js';
import { confirmDiscard } from '../designer/projectActions.svelte.js';
import { UnsavedPrompt } from '../dialogs/unsavedPrompt.svelte.js';
import { endDraft } from './draft.svelte.js';

// Writes every settings change still waiting for its delay; resolves when all are written.
export async function flushSettingsWrites() {
  await Promise.all([flushPreferences(), designStore.flushTouch()]);
  await SettingsCache.settled();
}

export async function onCloseRequested() {
  // The user is answering another question already; the window stays.
  if (UnsavedPrompt.open) return answerCloseRequest('stay');
  if (designStore.hasUnsavedChanges()) {
    // The program waits only a moment for an answer; the user may take longer.
    answerCloseRequest('asking');
    if (!(await confirmDiscard())) return answerCloseRequest('stay');
  }
  await flushSettingsWrites();
  await endDraft();
  return answerCloseRequest('close');
}

export function listenCloseRequests() {
  return listen('window:close-requested', () => onCloseRequested());
}
