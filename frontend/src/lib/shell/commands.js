// The page's one road to the back end: a wrapper per command it calls.
//
// Wrappers reject with the back end's English message text unless the page never shows
// that failure; those absorb it here and resolve with what the page uses instead.
import { invoke, listen } from '../bridge.js';

// What the page shows until (or instead of) the answer of `app_version`: the back end's
// version, put in by the build (vite.config.js).
export const BUILT_IN_VERSION = __BUILT_IN_VERSION__;

// --- window, settings, version ---------------------------------------------------------

// Ignored on failure: the back end's watchdog deals with a window that never shows. The host
// page (index.html) has asked once already, before this script arrived: the first call takes
// that request's answer instead of asking again.
export function showMainWindow() {
  const asked = globalThis.__mainWindowShown;
  globalThis.__mainWindowShown = undefined;
  return (asked ?? invoke('show_main_window')).then(
    () => undefined,
    () => undefined,
  );
}

export function loadSettings() {
  return invoke('load_settings');
}

export function saveSettings(settings) {
  return invoke('save_settings', { settings });
}

// Tells the program what becomes of the window's close; a failure only reaches the console
// (the program closes by itself when no answer comes).
export function answerCloseRequest(answer) {
  return invoke('answer_close_request', { answer }).then(
    () => undefined,
    (e) => console.warn('close answer failed', e),
  );
}

// The page's draft of its work, as JSON text; null when none is kept.
export function loadDraft() {
  return invoke('load_draft');
}

export function saveDraft(text) {
  return invoke('save_draft', { text });
}

export function discardDraft() {
  return invoke('discard_draft');
}

// Resolves with the version text, or the built-in one when the call fails.
export function appVersion() {
  return invoke('app_version').then(
    (v) => (typeof v === 'string' ? v : BUILT_IN_VERSION),
    () => BUILT_IN_VERSION,
  );
}

// Resolves with the serial text, or null when the call fails.
export function machineSerial() {
  return invoke('machine_serial').then(
    (v) => (typeof v === 'string' ? v : null),
    () => null,
  );
}

// Resolves either way; a failure only reaches the console.
export function openUrl(url) {
  return invoke('open_url', { url }).then(
    () => undefined,
    (e) => {
      console.warn('open url failed', e);
    },
  );
}

// --- online services ---------------------------------------------------------------------

// True when the URL gave text; false when it gave nothing or the call failed.
export function probeUrl(url) {
  return invoke('probe_url', { url }).then(
    (v) => v === true,
    () => false,
  );
}

// Resolves with the FrameCheckResult, or null when the call failed (treat as not blocked).
export function checkFrameEmbeddable(url) {
  return invoke('check_frame_embeddable', { url }).catch(() => null);
}

export function previewRssFeed(feedUrl) {
  return invoke('preview_rss_feed', { feedUrl });
}

export function checkUpdate() {
  return invoke('check_update');
}

export function runUpdate(url, sha256) {
  return invoke('run_update', { url, sha256 });
}

export function sendFeedback(payload) {
  return invoke('send_feedback', { payload });
}

// --- operator lists ------------------------------------------------------------------------

export function loadResolutions() {
  return invoke('load_resolutions');
}

export function loadFrequencies() {
  return invoke('load_frequencies');
}

export function loadMaxVideoPlayer() {
  return invoke('load_max_video_player');
}

// --- images and projects -------------------------------------------------------------------

export function pickBackgroundImage() {
  return invoke('pick_background_image');
}

export function pickOverlayImage() {
  return invoke('pick_overlay_image');
}

export function saveProject(design) {
  return invoke('save_project', { design });
}

export function saveProjectTo(design, path) {
  return invoke('save_project_to', { design, path });
}

export function loadProject() {
  return invoke('load_project');
}

export function loadProjectFrom(path) {
  return invoke('load_project_from', { path });
}

// --- players -------------------------------------------------------------------------------

export function uploadToPlayer(design, player) {
  return invoke('upload_to_player', { design, player });
}

// The uploads running, or ended a moment ago, when the page loaded after its web process ended.
export function uploadStates() {
  return invoke('upload_states');
}

// Answers the PlayerInfo of the player's running upload once it has ended, or rejects with
// its message.
export function awaitUpload(playerId) {
  return invoke('await_upload', { playerId });
}

// Subscribes for the life of the page; `callback` receives each UploadProgress payload.
export function listenUploadProgress(callback) {
  return listen('upload:progress', (event) => callback(event.payload));
}
