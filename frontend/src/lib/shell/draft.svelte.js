// A draft of the user's work (the design, what it is compared with, its paths and the
// feedback form's text), kept in the settings folder a moment after each change. It is
// shown again when the page starts after its web process or the program ended without the
// window being closed; a normal close removes it.
import { untrack } from 'svelte';
import { loadDraft, saveDraft, discardDraft } from './commands.js';
import { designStore } from '../designer/designStore.svelte.js';
import { feedbackForm } from '../feedback/feedbackForm.svelte.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';

export const DRAFT_DELAY_MS = 400;
const FORMAT = 1;
const RECOVERED_TOAST_MS = 6000;

let timer = null;
let writing = null;
let again = false;
let stopWatching = null;
let recoveredName = null;

// The draft's text; the design's own texts are those of the unsaved comparison, not made again.
function snapshot() {
  const { path, lastKnownPath } = designStore.projectPath;
  const { design, clean, unsaved } = designStore.designTexts();
  const rest = JSON.stringify({ path, lastKnownPath, feedback: feedbackForm.draftFields() });
  return `{"format":${FORMAT},"design":${design},"clean":${clean},"unsaved":${unsaved},${rest.slice(1)}`;
}

// One write at a time; changes made during a write are written after it.
async function write() {
  timer = null;
  writing = saveDraft(snapshot()).catch((e) => console.warn('draft not kept', e));
  await writing;
  writing = null;
  if (again) {
    again = false;
    schedule();
  }
}

function schedule() {
  if (stopWatching === null) return;
  if (writing) again = true;
  else if (timer === null) timer = setTimeout(write, DRAFT_DELAY_MS);
}

function watch() {
  stopWatching = $effect.root(() => {
    $effect(() => {
      void designStore.design;
      void designStore.projectPath;
      feedbackForm.draftFields();
      untrack(schedule);
    });
  });
}

// A draft of a fresh design with nothing typed holds nothing to give back.
function worthShowing(draft) {
  if (!draft || typeof draft !== 'object' || draft.format !== FORMAT) return false;
  if (!draft.design || typeof draft.design !== 'object') return false;
  const f = draft.feedback !== null && typeof draft.feedback === 'object' ? draft.feedback : {};
  const typed = ['name', 'company', 'email', 'message'].some((k) => typeof f[k] === 'string' && f[k].trim() !== '');
  return draft.unsaved === true || (typeof draft.path === 'string' && draft.path !== '') || typed;
}

// Start-up: takes over a kept draft worth showing, then keeps the work from now on.
export async function recoverDraft() {
  let draft = null;
  try {
    const text = await loadDraft();
    draft = typeof text === 'string' ? JSON.parse(text) : null;
  } catch (e) {
    console.warn('no draft recovered', e);
  }
  if (worthShowing(draft)) {
    designStore.restoreDraft(draft);
    feedbackForm.restoreFields(draft.feedback);
    recoveredName = designStore.design.name;
  }
  if (stopWatching === null) watch();
}

// Once the designer shows: says that the work was recovered.
export function announceRecoveredDraft() {
  if (recoveredName === null) return;
  showToast(t('unsaved.recoveredToast', { name: recoveredName }), 'info', RECOVERED_TOAST_MS);
  recoveredName = null;
}

// A normal close: nothing is kept.
export async function endDraft() {
  stopWatching?.();
  stopWatching = null;
  clearTimeout(timer);
  timer = null;
  again = false;
  await writing;
  await discardDraft().catch((e) => console.warn('draft not removed', e));
}
