import { it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { renderPalettes } from '../../src/lib/theme/palettes.js';
import { renderSplashColours, oklchToSrgb, hexOf } from '../../src/lib/theme/splash.js';
import { ThemeIds, DEFAULT_THEME } from '../../src/lib/theme/themes.js';

it.each([
  ['palettes.css', renderPalettes],
  ['splash-colours.json', renderSplashColours],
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
  expect(hexOf(oklchToSrgb(oklch))).toBe(hex);
});

it('the splash table has both modes of every theme and names the default', () => {
  const table = JSON.parse(renderSplashColours());
  expect(table.defaultTheme).toBe(DEFAULT_THEME);
  expect(Object.keys(table.themes)).toEqual(ThemeIds);
  for (const modes of Object.values(table.themes)) {
    expect(modes).toEqual({ light: expect.stringMatching(/^#[0-9a-f]{6}$/), dark: expect.stringMatching(/^#[0-9a-f]{6}$/) });
  }
});
