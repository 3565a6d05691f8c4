// The start-up sequence behind the splash: each step's work runs strictly after the one
// before, then the splash moves to the step's progress.
import { loadStartupSettings } from './preferences.js';
import { designStore } from '../designer/designStore.svelte.js';
import { loadPlayers } from '../players/playersStore.svelte.js';
import { listenUploadProgress } from '../players/uploadTracker.svelte.js';
import { recoverUploads } from '../players/cardActions.js';
import { silentUpdateCheck } from '../topbar/updateState.svelte.js';
import { listenCloseRequests } from './closeRequest.js';
import { recoverDraft } from './draft.svelte.js';

// Work of later steps joins its step's list (see ARCHITECTURE-NOTES.md). Each entry is a
// function whose promise is awaited; a failure it does not absorb ends the sequence.
export const StartupSteps = {
  settings: { progress: 35, work: [loadStartupSettings] },
  design: { progress: 55, work: [() => designStore.initDesignSession(), listenCloseRequests] },
  config: { progress: 70, work: [() => designStore.loadAppConfig(), recoverDraft] },
  players: { progress: 85, work: [loadPlayers, listenUploadProgress, recoverUploads] },
  update: { progress: 100, work: [silentUpdateCheck] },
};

export const STARTUP_ORDER = ['settings', 'design', 'config', 'players', 'update'];

export function addStartupWork(step, fn) {
  StartupSteps[step].work.push(fn);
}

// Ends at 100 whatever happens; a step that throws skips the rest.
export async function runStartup(onProgress, steps = STARTUP_ORDER.map((s) => StartupSteps[s])) {
  try {
    for (const step of steps) {
      for (const fn of step.work) await fn();
      onProgress(step.progress);
    }
  } catch (e) {
    console.warn('start-up failed:', e);
  }
  onProgress(100);
}
