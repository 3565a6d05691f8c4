import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { savePreferences, loadStartupSettings } from '../../src/lib/shell/preferences.js';
import { SettingsCache } from '../../src/lib/shell/settings-cache.js';
import { PanelPrefs } from '../../src/lib/shell/stores.svelte.js';
import { ThemeState, setTheme, setMode } from '../../src/lib/theme/theme.svelte.js';
import { LocaleState, setLocale } from '../../src/lib/i18n/i18n.svelte.js';
import { installBridge, flush } from './support/fake-bridge.js';

async function reset() {
  localStorage.clear();
  SettingsCache.replace({});
  await setTheme('illetes');
  setMode('dark');
  setLocale('en');
  PanelPrefs.inspectorW = 320;
  localStorage.clear();
}

describe('savePreferences', () => {
  beforeEach(async () => {
    await reset();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('collapses a burst into one write 400 ms after the last change, with the values then', async () => {
    const calls = installBridge({});
    await setTheme('alaro');
    savePreferences();
    vi.advanceTimersByTime(300);
    setMode('light');
    savePreferences();
    vi.advanceTimersByTime(300);
    setLocale('nl');
    PanelPrefs.inspectorW = 400;
    savePreferences();
    vi.advanceTimersByTime(399);
    await flush();
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    await flush();
    expect(calls).toEqual([
      { cmd: 'save_settings', args: { settings: { theme: 'alaro', mode: 'light', language: 'nl', inspectorWidth: 400 } } },
    ]);
  });
});

describe('loadStartupSettings', () => {
  beforeEach(reset);

  it.each([
    ['nothing stored', {}, { theme: 'illetes', mode: 'dark', locale: 'en', width: 320 }],
    ['all four', { theme: 'formentor', mode: 'light', language: 'fr', inspectorWidth: 900 },
      { theme: 'formentor', mode: 'light', locale: 'fr', width: 900 }],
    ['unknown theme and language, mode in capitals', { theme: 'mallorca', mode: 'Light', language: 'xx' },
      { theme: 'illetes', mode: 'dark', locale: 'en', width: 320 }],
    ['values of the wrong type', { theme: 5, mode: null, language: ['de'], inspectorWidth: '400' },
      { theme: 'illetes', mode: 'dark', locale: 'en', width: 320 }],
    ['not an object', ['formentor'], { theme: 'illetes', mode: 'dark', locale: 'en', width: 320 }],
  ])('%s', async (_name, stored, want) => {
    installBridge({ load_settings: stored });
    await loadStartupSettings();
    expect({ theme: ThemeState.id, mode: ThemeState.mode, locale: LocaleState.id, width: PanelPrefs.inspectorW })
      .toEqual(want);
  });

  it('wins over local storage and rewrites it to match, without saving', async () => {
    localStorage.setItem('lsg.theme', 'alaro');
    localStorage.setItem('lsg.mode', 'dark');
    localStorage.setItem('lsg.locale', 'de');
    const calls = installBridge({ load_settings: { theme: 'formentor', mode: 'light', language: 'fr' } });
    await loadStartupSettings();
    expect([localStorage.getItem('lsg.theme'), localStorage.getItem('lsg.mode'), localStorage.getItem('lsg.locale')])
      .toEqual(['formentor', 'light', 'fr']);
    expect(document.documentElement.getAttribute('data-theme')).toBe('formentor');
    expect(calls.map((c) => c.cmd)).toEqual(['load_settings']);
  });

  it('leaves the cache empty and the preferences alone when loading fails', async () => {
    await setTheme('deia');
    installBridge({ load_settings: { err: 'the native bridge is not available' } });
    await expect(loadStartupSettings()).resolves.toBeUndefined();
    expect(SettingsCache.snapshot()).toEqual({});
    expect(ThemeState.id).toBe('deia');
  });

  it('a non-object answer never reaches settings.json', async () => {
    const calls = installBridge({ load_settings: [1, 2, 3] });
    await loadStartupSettings();
    await SettingsCache.update({ players: [] });
    expect(calls[1].args.settings).toEqual({ players: [] });
  });
});
