// What a player card's Upload and Save buttons do with the fields as they stand on screen.
import { designStore } from '../designer/designStore.svelte.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';
import { reportSettingsFailure } from '../shell/settings-cache.js';
import { trackerFor } from './uploadTracker.svelte.js';
import { IDENTITY_KEYS, PlayersStore, ensurePlayerId, mergeDeviceInfo, removePlayer, updatePlayer } from './playersStore.svelte.js';
import { uploadStates } from '../shell/commands.js';

export function cardName(fields) {
  return fields.name.trim() || t('players.fallbackName');
}

// The record an upload sends: the edits, saved or not, and the stored device identity.
export function uploadRecord(stored, fields, id = stored.id) {
  const record = {
    id,
    name: cardName(fields),
    ip: fields.ip.trim(),
    https: fields.https,
    dwsUsername: fields.dwsUsername,
    dwsPassword: fields.dwsPassword,
  };
  for (const key of IDENTITY_KEYS) record[key] = stored[key];
  return record;
}

// The merge and the toast of an upload's answer, also when the card has gone.
async function finish(id, name, answer) {
  try {
    const info = await answer;
    mergeDeviceInfo(id, info);
    showToast(t('players.uploadedToast', { name }), 'success');
  } catch (error) {
    showToast(t('players.uploadFailedToast', { name, error: String(error) }), 'error');
  }
}

// Stores none of the edits.
export function uploadFromCard(stored, fields) {
  const id = ensurePlayerId(stored);
  const player = uploadRecord(stored, fields, id);
  return finish(id, player.name, trackerFor(id).start(designStore.serializeDesign(), player));
}

// After the page's web process ended: each upload still running shows on its card and its
// answer arrives there; one that ended meanwhile shows how it ended.
export async function recoverUploads() {
  let states;
  try {
    states = await uploadStates();
  } catch (e) {
    console.warn('running uploads not known', e);
    return;
  }
  if (!Array.isArray(states)) return;
  const text = (v) => (typeof v === 'string' ? v : '');
  for (const s of states) {
    if (s === null || typeof s !== 'object' || typeof s.playerId !== 'string') continue;
    const tracker = trackerFor(s.playerId);
    const stored = PlayersStore.list.find((p) => p.id === s.playerId);
    const name = stored ? cardName(editFields(stored)) : t('players.fallbackName');
    if (s.running) {
      finish(s.playerId, name, tracker.adopt(text(s.stage), text(s.message)));
    } else if (typeof s.error === 'string') {
      tracker.failed(s.error);
    } else {
      tracker.succeeded();
      mergeDeviceInfo(s.playerId, s.info);
    }
  }
}

export async function saveFromCard(stored, fields) {
  const name = cardName(fields);
  const write = updatePlayer(ensurePlayerId(stored), {
    name,
    ip: fields.ip.trim(),
    https: fields.https,
    dwsUsername: fields.dwsUsername,
    dwsPassword: fields.dwsPassword,
  });
  try {
    await write;
    showToast(t('players.savedToast', { name }), 'success');
  } catch (error) {
    reportSettingsFailure(error);
  }
}

export function deleteFromCard(stored) {
  return removePlayer(ensurePlayerId(stored)).catch(reportSettingsFailure);
}

// The card's edit fields, copied once from the stored record; values of another type
// are shown as text.
export function editFields(stored) {
  const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
  return {
    name: text(stored.name),
    ip: text(stored.ip),
    https: stored.https === true,
    dwsUsername: text(stored.dwsUsername),
    dwsPassword: text(stored.dwsPassword),
  };
}
