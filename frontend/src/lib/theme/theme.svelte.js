// The theme in force. Applied through two attributes of the document element; the style
// sheet holds every palette, so a switch loads nothing.
import { ThemeIds, DEFAULT_THEME } from './themes.js';

export const ThemeState = $state({ id: DEFAULT_THEME, mode: 'dark' });

function apply() {
  const root = document.documentElement;
  root.setAttribute('data-theme', ThemeState.id);
  root.setAttribute('data-mode', ThemeState.mode);
}

function store() {
  try {
    localStorage.setItem('lsg.theme', ThemeState.id);
    localStorage.setItem('lsg.mode', ThemeState.mode);
  } catch {
    // storage unavailable: the Settings object still carries the choice
  }
}

export function isThemeId(id) {
  return ThemeIds.includes(id);
}

// Replaces whatever the host page copied from storage unchecked; writes nothing.
export function loadTheme() {
  try {
    const id = localStorage.getItem('lsg.theme');
    const mode = localStorage.getItem('lsg.mode');
    if (isThemeId(id)) ThemeState.id = id;
    if (mode === 'light' || mode === 'dark') ThemeState.mode = mode;
  } catch {
    // storage unavailable: keep the defaults
  }
  apply();
}

export function setTheme(id) {
  if (!isThemeId(id)) return;
  ThemeState.id = id;
  store();
  apply();
}

// Callers pass only "light" or "dark".
export function setMode(mode) {
  ThemeState.mode = mode;
  store();
  apply();
}

export function toggleMode() {
  ThemeState.mode = ThemeState.mode === 'dark' ? 'light' : 'dark';
  store();
  apply();
}
