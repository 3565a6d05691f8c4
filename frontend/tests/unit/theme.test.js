import { describe, it, expect, beforeEach } from 'vitest';
import { ThemeState, loadTheme, setTheme, setMode, toggleMode } from '../../src/lib/theme/theme.svelte.js';
import { ThemeIds, themeLabel } from '../../src/lib/theme/themes.js';

const root = document.documentElement;
const attrs = () => [root.getAttribute('data-theme'), root.getAttribute('data-mode')];
const stored = () => [localStorage.getItem('lsg.theme'), localStorage.getItem('lsg.mode')];

describe('ThemeState', () => {
  beforeEach(async () => {
    await setTheme('illetes');
    setMode('dark');
    localStorage.clear();
  });

  it.each([
    ['nothing stored', null, null, ['illetes', 'dark']],
    ['a valid pair', 'cabrera', 'light', ['cabrera', 'light']],
    ['an unknown id', 'mallorca', 'light', ['illetes', 'light']],
    ['a mode in capitals', 'deia', 'Light', ['deia', 'dark']],
  ])('loadTheme with %s', async (_n, id, mode, want) => {
    if (id) localStorage.setItem('lsg.theme', id);
    if (mode) localStorage.setItem('lsg.mode', mode);
    root.setAttribute('data-theme', id ?? 'x');
    await loadTheme();
    expect([ThemeState.id, ThemeState.mode]).toEqual(want);
    expect(attrs()).toEqual(want);
    expect(stored()).toEqual([id, mode]); // loading never writes
  });

  it('setTheme takes only known ids, then stores both keys and applies', async () => {
    await setTheme('Alaro');
    await setTheme('');
    expect(stored()).toEqual([null, null]);
    await setTheme('alaro');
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

  it('a theme applies with its palette, in the old one\'s place; a later choice wins', async () => {
    const before = document.createElement('style');
    const after = document.createElement('style');
    document.head.append(before, after);
    document.getElementById('palette').remove();
    await setTheme('deia');
    after.before(document.getElementById('palette')); // as though the host page had linked it there
    const palette = () => document.getElementById('palette');
    expect(palette().dataset.theme).toBe('deia');

    // not loaded yet: nothing changes until it is, then palette, state and attribute at once
    const slow = setTheme('sineu');
    expect([ThemeState.id, ...attrs(), palette().dataset.theme]).toEqual(['deia', 'deia', 'dark', 'deia']);
    await slow;
    expect([ThemeState.id, ...attrs(), palette().dataset.theme]).toEqual(['sineu', 'sineu', 'dark', 'sineu']);
    expect(palette().textContent).toContain('[data-theme=sineu][data-mode=dark] {');
    expect(palette().previousElementSibling).toBe(before);
    expect(palette().nextElementSibling).toBe(after);
    expect(document.querySelectorAll('#palette')).toHaveLength(1);

    // one still loading is dropped for a later one, and one loaded before applies at once
    const dropped = setTheme('manacor');
    setTheme('deia');
    expect(ThemeState.id).toBe('deia');
    await dropped;
    expect([ThemeState.id, ...attrs(), palette().dataset.theme, stored()[0]]).toEqual(['deia', 'deia', 'dark', 'deia', 'deia']);
    before.remove();
    after.remove();
  });

  it('labels are the ids with a capital', () => {
    expect(ThemeIds.map(themeLabel).slice(0, 3)).toEqual(['Alaro', 'Alcudia', 'Andratx']);
    expect(ThemeIds).toHaveLength(17);
    expect([...ThemeIds].sort()).toEqual(ThemeIds);
  });
});
