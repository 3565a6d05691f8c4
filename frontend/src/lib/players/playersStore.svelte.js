// The user's players, kept in the Settings object under `players`.
import { SettingsCache, reportSettingsFailure } from '../shell/settings-cache.js';
import { t } from '../i18n/i18n.svelte.js';
import { forgetTracker } from './uploadTracker.svelte.js';

export const IDENTITY_KEYS = ['model', 'uniqueId', 'bootVersion', 'osVersion'];

// Record keys in the order the back end reads them; the values used when a stored key is
// absent or null (an id gets none).
const DEFAULTS = {
  id: undefined,
  name: '',
  ip: '',
  https: false,
  dwsUsername: 'admin',
  dwsPassword: '',
  model: '',
  uniqueId: '',
  bootVersion: '',
  osVersion: '',
};
const KEYS = Object.keys(DEFAULTS);

export const PlayersStore = $state({ list: [] });

// Keeps the ten keys (values of another type as they are), fills the defaults, drops the rest.
export function playerRecord(stored) {
  const source = stored !== null && typeof stored === 'object' ? stored : {};
  const record = {};
  for (const key of KEYS) {
    const value = source[key];
    if (value !== undefined && value !== null) record[key] = value;
    else if (DEFAULTS[key] !== undefined) record[key] = DEFAULTS[key];
  }
  return record;
}

export function loadPlayers() {
  const stored = SettingsCache.snapshot().players;
  PlayersStore.list = Array.isArray(stored) ? stored.map(playerRecord) : [];
}

// Rejects with the back end's message when the write fails.
export function savePlayers() {
  return SettingsCache.update({ players: PlayersStore.list.map((p) => ({ ...p })) });
}

const newPlayerId = () => `player-${globalThis.crypto.randomUUID()}`;

export function addPlayer() {
  const id = newPlayerId();
  PlayersStore.list = [...PlayersStore.list, playerRecord({ id, name: t('players.defaultName') })];
  savePlayers().catch(reportSettingsFailure);
  return id;
}

// Saves also when no record has that id.
export function updatePlayer(id, patch) {
  PlayersStore.list = PlayersStore.list.map((p) => (p.id === id ? { ...p, ...patch } : p));
  return savePlayers();
}

export function removePlayer(id) {
  forgetTracker(id);
  PlayersStore.list = PlayersStore.list.filter((p) => p.id !== id);
  return savePlayers();
}

// A hand-edited record without an id gets one when its card first acts on it, so that
// Save, Delete and an upload reach that record alone.
export function ensurePlayerId(record) {
  if (record.id !== undefined) return record.id;
  const id = newPlayerId();
  const i = PlayersStore.list.indexOf(record);
  if (i !== -1) PlayersStore.list = PlayersStore.list.with(i, playerRecord({ ...record, id }));
  return id;
}

// Writes the device identity of an upload's answer over the stored record; nothing else
// of the answer reaches the record.
export function mergeDeviceInfo(id, info) {
  const source = info !== null && typeof info === 'object' ? info : {};
  const patch = {};
  for (const key of IDENTITY_KEYS) patch[key] = typeof source[key] === 'string' ? source[key] : '';
  return updatePlayer(id, patch).catch(reportSettingsFailure);
}
