// The state of the last or current upload of each player, and the routing of the back
// end's progress events to the tracker of their player.
import { awaitUpload, uploadToPlayer, listenUploadProgress as subscribeUploadProgress } from '../shell/commands.js';
import { t } from '../i18n/i18n.svelte.js';

export class UploadTracker {
  state = $state({ phase: 'idle', stage: '', message: '', error: '' });

  constructor(playerId) {
    this.playerId = playerId;
  }

  // Answers the PlayerInfo, or rejects with the back end's message.
  start(design, player) {
    Object.assign(this.state, { phase: 'uploading', stage: 'starting', message: t('upload.starting'), error: '' });
    return this.#follow(uploadToPlayer(design, player));
  }

  // An upload that a page before this one started, at the stage it has reached; answers as
  // start does.
  adopt(stage, message) {
    Object.assign(this.state, { phase: 'uploading', stage, message, error: '' });
    return this.#follow(awaitUpload(this.playerId));
  }

  async #follow(answer) {
    let info;
    try {
      info = await answer;
    } catch (e) {
      this.failed(String(e));
      throw e;
    }
    this.succeeded();
    return info;
  }

  succeeded() {
    Object.assign(this.state, { phase: 'success', stage: 'done', message: t('upload.complete') });
  }

  failed(text) {
    Object.assign(this.state, { phase: 'error', error: text, message: text });
  }

  // Events outside an upload (a late "done" after the answer) change nothing.
  _onProgress(stage, message) {
    if (this.state.phase !== 'uploading') return;
    this.state.stage = stage;
    this.state.message = message;
  }
}

const trackers = new Map();
let subscribed = false;

export function trackerFor(playerId) {
  let tracker = trackers.get(playerId);
  if (!tracker) {
    tracker = new UploadTracker(playerId);
    trackers.set(playerId, tracker);
  }
  return tracker;
}

// Later events for that id are dropped.
export function forgetTracker(playerId) {
  trackers.delete(playerId);
}

function route(payload) {
  if (payload === null || typeof payload !== 'object') return;
  const tracker = trackers.get(payload.playerId);
  if (!tracker) return;
  const text = (v) => (typeof v === 'string' ? v : String(v ?? ''));
  tracker._onProgress(text(payload.stage), text(payload.message));
}

// Subscribes once for the life of the page. The flag is set first: a failed subscription
// is not tried again, and its failure goes to the caller.
export async function listenUploadProgress() {
  if (subscribed) return;
  subscribed = true;
  await subscribeUploadProgress(route);
}
