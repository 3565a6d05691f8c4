import { describe, it, expect, beforeEach } from 'vitest';
import { ThemeState, loadTheme, setTheme, setMode, toggleMode } from '../../src/lib/theme/theme.svelte.js';
import { ThemeIds, themeLabel } from '../../src/lib/theme/themes.js';

const root = document.documentElement;
const attrs = () => [root.getAttribute('data-theme'), root.getAttribute('data-mode')];
const stored = () => [localStorage.getItem('lsg.theme'), localStorage.getItem('lsg.mode')];

describe('ThemeState', () => {
  beforeEach(() => {
    setTheme('illetes');
    setMode('dark');
    localStorage.clear();
  });

  it.each([
    ['nothing stored', null, null, ['illetes', 'dark']],
    ['a valid pair', 'cabrera', 'light', ['cabrera', 'light']],
    ['an unknown id', 'mallorca', 'light', ['illetes', 'light']],
    ['a mode in capitals', 'deia', 'Light', ['deia', 'dark']],
  ])('loadTheme with %s', (_n, id, mode, want) => {
    if (id) localStorage.setItem('lsg.theme', id);
    if (mode) localStorage.setItem('lsg.mode', mode);
    root.setAttribute('data-theme', id ?? 'x');
    loadTheme();
    expect([ThemeState.id, ThemeState.mode]).toEqual(want);
    expect(attrs()).toEqual(want);
    expect(stored()).toEqual([id, mode]); // loading never writes
  });

  it('setTheme takes only known ids, then stores both keys and applies', () => {
    setTheme('Alaro');
    setTheme('');
    expect(stored()).toEqual([null, null]);
    setTheme('alaro');
    expect(attrs()).toEqual(['alaro', 'dark']);
    expect(stored()).toEqual(['alaro', 'dark']);
  });

  it('toggleMode flips dark and light and makes anything else dark', () => {
    toggleMode();
    expect(attrs()).toEqual(['illetes', 'light']);
    toggleMode();
    expect(stored()).toEqual(['illetes', 'dark']);
    ThemeState.mode = 'sepia';
    toggleMode();
    expect(ThemeState.mode).toBe('dark');
  });

  it('labels are the ids with a capital', () => {
    expect(ThemeIds.map(themeLabel).slice(0, 3)).toEqual(['Alaro', 'Alcudia', 'Andratx']);
    expect(ThemeIds).toHaveLength(17);
    expect([...ThemeIds].sort()).toEqual(ThemeIds);
  });
});
