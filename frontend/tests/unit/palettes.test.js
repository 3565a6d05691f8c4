import { it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { renderPalettes, renderThemePalette } from '../../src/lib/theme/palettes.js';
import { renderSplashColours, hexOf } from '../../src/lib/theme/splash.js';
import { oklchToRgb } from '../../src/lib/theme/contrast.js';
import { ThemeIds, DEFAULT_THEME } from '../../src/lib/theme/themes.js';

it.each([
  ['palettes.css', renderPalettes],
  ['splash-colours.json', renderSplashColours],
  ...ThemeIds.map((id) => [`palettes/${id}.css`, () => renderThemePalette(id)]),
])('%s is what the generator writes', (name, render) => {
  const file = path.resolve(import.meta.dirname, '../../src/lib/theme', name);
  expect(fs.readFileSync(file, 'utf8') === render()).toBe(true);
});

// CSS Color 4's own values for red, white, black and a mid grey.
it.each([
  [[0.62796, 0.25768, 29.2339], '#ff0000'],
  [[1, 0, 0], '#ffffff'],
  [[0, 0, 0], '#000000'],
  [[0.59987, 0, 0], '#808080'],
])('oklch %j is %s', (oklch, hex) => {
  expect(hexOf(oklchToRgb(oklch))).toBe(hex);
});

it('the splash table has both modes of every theme and names the default', () => {
  const table = JSON.parse(renderSplashColours());
  expect(table.defaultTheme).toBe(DEFAULT_THEME);
  expect(Object.keys(table.themes)).toEqual(ThemeIds);
  for (const modes of Object.values(table.themes)) {
    expect(modes).toEqual({ light: expect.stringMatching(/^#[0-9a-f]{6}$/), dark: expect.stringMatching(/^#[0-9a-f]{6}$/) });
  }
});

it('text shades keep the hue of the colour they come from and only move where they must', async () => {
  const { textTokens } = await import('../../src/lib/theme/palettes.js');
  const { ThemeIds, ThemeAccents, SurfaceRamps, parseOklch } = await import('../../src/lib/theme/themes.js');
  const { hexToRgb, rgbToOklch } = await import('../../src/lib/theme/contrast.js');
  const hue = (c) => c[2];
  const from = { '--danger-text': '#ef4444', '--alert-text': '#dc2626', '--success-text': '#16a34a' };
  for (const id of ThemeIds) {
    for (const mode of ['light', 'dark']) {
      const tokens = Object.fromEntries(textTokens(id, mode).map(([k, v]) => [k, parseOklch(v)]).filter(([, v]) => v));
      const accent = parseOklch(ThemeAccents[id]);
      const surface = SurfaceRamps[id][mode === 'light' ? 5 : 4];
      expect(hue(tokens['--accent-text']), `${id}/${mode}`).toBeCloseTo(hue(accent), 3);
      expect(hue(tokens['--fg-muted'])).toBeCloseTo(hue(surface), 3);
      for (const [name, hex] of Object.entries(from)) {
        const shade = tokens[name] ?? rgbToOklch(hexToRgb(hex)); // the colour itself where it reads
        expect(hue(shade), name).toBeCloseTo(hue(rgbToOklch(hexToRgb(hex))), 3);
      }
      // darker text on the light surfaces, lighter on the dark ones
      const sign = mode === 'light' ? -1 : 1;
      expect(sign * (tokens['--accent-text'][0] - accent[0])).toBeGreaterThanOrEqual(0);
      expect(sign * (tokens['--fg-muted'][0] - surface[0])).toBeGreaterThanOrEqual(0);
    }
  }
  // a colour that already reads stays as it is: the red of "Update available" on a light card
  const light = Object.fromEntries(textTokens('soller', 'light'));
  expect(light['--alert-text']).toBe('#dc2626');
});
