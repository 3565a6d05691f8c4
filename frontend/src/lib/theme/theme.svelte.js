// The theme in force. Applied through two attributes of the document element and the one
// palette the document carries (#palette: index.html links the stored theme's before the
// first paint). Another theme's palette is loaded when it is asked for, then put in place
// together with the attribute, so that no frame shows one theme's rules for another.
import { ThemeIds, DEFAULT_THEME } from './themeList.js';

export const ThemeState = $state({ id: DEFAULT_THEME, mode: 'dark' });

const sources = import.meta.glob('./palettes/*.css', { query: '?raw', import: 'default' });
const texts = new Map();
// The theme asked for last: a palette that arrives after another request is not applied.
let wanted = null;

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

function palette() {
  return document.getElementById('palette');
}

function ready(id) {
  return palette()?.dataset.theme === id || texts.has(id);
}

// Resolves once setTheme(id) would apply at once; never rejects. A palette that cannot be
// read leaves the theme in force.
export function loadPalette(id) {
  if (!isThemeId(id) || ready(id)) return Promise.resolve();
  return sources[`./palettes/${id}.css`]().then(
    (text) => void texts.set(id, text),
    (error) => console.error('theme palette failed', id, error),
  );
}

// In the old palette's place, so that it keeps its rank among the style sheets.
function putPalette(id) {
  const old = palette();
  if (old?.dataset.theme === id || !texts.has(id)) return;
  const style = document.createElement('style');
  style.id = 'palette';
  style.dataset.theme = id;
  style.textContent = texts.get(id);
  if (old) old.replaceWith(style);
  else document.head.append(style);
}

function show(id, mode, keep) {
  if (!ready(id)) return;
  putPalette(id);
  ThemeState.id = id;
  if (mode) ThemeState.mode = mode;
  if (keep) store();
  apply();
}

// Applies id (at once when its palette is here, else once it is); resolves when applied or
// given up for a later request.
function request(id, mode, keep) {
  wanted = id;
  if (ready(id)) {
    show(id, mode, keep);
    return Promise.resolve();
  }
  return loadPalette(id).then(() => {
    if (wanted === id) show(id, mode, keep);
  });
}

// Replaces whatever the host page copied from storage unchecked; writes nothing.
export function loadTheme() {
  let id = DEFAULT_THEME;
  let mode = null;
  try {
    const stored = localStorage.getItem('lsg.theme');
    const storedMode = localStorage.getItem('lsg.mode');
    if (isThemeId(stored)) id = stored;
    if (storedMode === 'light' || storedMode === 'dark') mode = storedMode;
  } catch {
    // storage unavailable: keep the defaults
  }
  return request(id, mode, false);
}

export function setTheme(id) {
  if (!isThemeId(id)) return Promise.resolve();
  return request(id, null, true);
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
