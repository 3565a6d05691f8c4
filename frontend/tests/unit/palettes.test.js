import { it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { renderPalettes } from '../../src/lib/theme/palettes.js';

it('palettes.css is what the generator writes', () => {
  const file = path.resolve(import.meta.dirname, '../../src/lib/theme/palettes.css');
  expect(fs.readFileSync(file, 'utf8') === renderPalettes()).toBe(true);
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
