// Where the update flow stands, and the check and installer steps behind the notice of
// the bottom bar. Neither step ever fails to its caller.
import { checkUpdate, runUpdate } from '../shell/commands.js';
import { showToast } from '../toast/toast.svelte.js';
import { t } from '../i18n/i18n.svelte.js';

export const UpdateState = $state({ state: 'idle', current: '', latest: '', url: '', sha256: '' });

const text = (v) => (typeof v === 'string' ? v : '');

export async function checkForUpdate(interactive = false) {
  if (UpdateState.state === 'checking' || UpdateState.state === 'downloading') return;
  UpdateState.state = 'checking';
  let info;
  try {
    info = await checkUpdate();
    if (info === null || typeof info !== 'object') throw new Error(`unexpected answer ${JSON.stringify(info)}`);
  } catch (error) {
    console.warn('update check failed', error);
    UpdateState.state = 'error';
    return;
  }
  UpdateState.current = text(info.current);
  UpdateState.latest = text(info.latest);
  UpdateState.url = text(info.url);
  UpdateState.sha256 = text(info.sha256);
  UpdateState.state = info.available === true ? 'available' : 'current';
  if (!interactive) return;
  if (UpdateState.state === 'available') await installUpdate();
  else showToast(t('update.upToDate'), 'success', 3500);
}

// On success the back end starts the installer and ends the application.
export async function installUpdate() {
  if (UpdateState.state !== 'available' || !UpdateState.url) return;
  UpdateState.state = 'downloading';
  showToast(t('update.downloadingToast'), 'info', 8000);
  try {
    await runUpdate(UpdateState.url, UpdateState.sha256);
  } catch (error) {
    console.warn('update download failed', error);
    UpdateState.state = 'available';
    // The back end's message says what went wrong, and where an update that this system
    // cannot install was saved.
    const message = typeof error === 'string' && error.trim() !== '' ? error : t('update.downloadFailedToast');
    showToast(message, 'error', 6000);
  }
}

export function silentUpdateCheck() {
  return checkForUpdate(false);
}
