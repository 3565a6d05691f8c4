// The page as shipped, plus its shell operations on window.__page for tests that need to
// act before the controls that call them exist.
import './steps.js';
import '../../../src/main.js';
import { setTheme, setMode, toggleMode, ThemeState } from '../../../src/lib/theme/theme.svelte.js';
import { setLocale, LocaleState, t } from '../../../src/lib/i18n/i18n.svelte.js';
import { savePreferences } from '../../../src/lib/shell/preferences.js';
import { SettingsCache } from '../../../src/lib/shell/settings-cache.js';
import { DrawerFlags, PanelPrefs } from '../../../src/lib/shell/stores.svelte.js';
import { showToast } from '../../../src/lib/toast/toast.svelte.js';
import { trackerFor } from '../../../src/lib/players/uploadTracker.svelte.js';
import { designStore } from '../../../src/lib/designer/designStore.svelte.js';

window.__page = {
  setTheme, setMode, toggleMode, ThemeState, setLocale, LocaleState, t, savePreferences,
  SettingsCache, DrawerFlags, PanelPrefs, showToast, trackerFor, designStore,
};
