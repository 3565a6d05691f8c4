// What a player card's Upload and Save buttons do with the fields as they stand on screen.
import { designStore } from '../designer/designStore.svelte.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';
import { reportSettingsFailure } from '../shell/settings-cache.js';
import { trackerFor } from './uploadTracker.svelte.js';
import { IDENTITY_KEYS, ensurePlayerId, mergeDeviceInfo, removePlayer, updatePlayer } from './playersStore.svelte.js';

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

// Stores none of the edits; the merge and the toast happen even when the card has gone.
export async function uploadFromCard(stored, fields) {
  const id = ensurePlayerId(stored);
  const player = uploadRecord(stored, fields, id);
  const design = designStore.serializeDesign();
  try {
    const info = await trackerFor(id).start(design, player);
    mergeDeviceInfo(id, info);
    showToast(t('players.uploadedToast', { name: player.name }), 'success');
  } catch (error) {
    showToast(t('players.uploadFailedToast', { name: player.name, error: String(error) }), 'error');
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
