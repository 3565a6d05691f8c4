// The user's preferences in the Settings object: read once at start-up, written 400 ms
// after the last change.
import { loadSettings } from './commands.js';
import { SettingsCache, reportSettingsFailure } from './settings-cache.js';
import { PanelPrefs } from './stores.svelte.js';
import { ThemeState, setTheme, setMode, loadPalette } from '../theme/theme.svelte.js';
import { LocaleState, setLocale } from '../i18n/i18n.svelte.js';

export const PREFERENCES_DELAY_MS = 400;
let timer = null;

function writePreferences() {
  return SettingsCache.update({
    theme: ThemeState.id,
    mode: ThemeState.mode,
    language: LocaleState.id,
    inspectorWidth: PanelPrefs.inspectorW,
  }).catch(reportSettingsFailure);
}

// Call after applying a change of theme, mode, language or inspector width.
export function savePreferences() {
  clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    writePreferences();
  }, PREFERENCES_DELAY_MS);
}

// Writes a change still waiting for its delay at once; resolves when it is written.
export function flushPreferences() {
  if (timer === null) return Promise.resolve();
  clearTimeout(timer);
  timer = null;
  return writePreferences();
}

// The stored Settings win over local storage. A failure keeps what was applied so far.
export async function loadStartupSettings() {
  try {
    SettingsCache.replace(await loadSettings());
    const s = SettingsCache.snapshot();
    // theme and mode change in one step, not in two frames
    if (typeof s.theme === 'string') {
      await loadPalette(s.theme);
      setTheme(s.theme);
    }
    if (s.mode === 'light' || s.mode === 'dark') setMode(s.mode);
    if (typeof s.language === 'string') setLocale(s.language);
    if (typeof s.inspectorWidth === 'number') PanelPrefs.inspectorW = s.inspectorWidth;
  } catch {
    // no settings: local storage and the defaults stay in force
  }
}
