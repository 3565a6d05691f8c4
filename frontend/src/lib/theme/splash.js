// The colour the native window shows before the page's first frame, for each theme and mode:
// the card background (surface 50 in light mode, 900 in dark), as the style sheet states it.
// tools/build-palettes.mjs writes the table to splash-colours.json, which the shell compiles in.
import { ThemeIds, DEFAULT_THEME, STEPS, parseOklch } from './themes.js';
import { paletteOf, oklchText } from './palettes.js';
import { oklchToRgb } from './contrast.js';

const CARD_STEP = { light: 50, dark: 900 };

export function hexOf(rgb) {
  return '#' + rgb.map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
}

// The value the style sheet holds, so that the splash and the page's first frame agree.
function cardColour(palette, mode) {
  return hexOf(oklchToRgb(parseOklch(oklchText(palette.surface.steps[STEPS.indexOf(CARD_STEP[mode])]))));
}

export function renderSplashColours() {
  const themes = Object.fromEntries(
    ThemeIds.map((id) => {
      const palette = paletteOf(id);
      return [id, { light: cardColour(palette, 'light'), dark: cardColour(palette, 'dark') }];
    }),
  );
  return JSON.stringify({ defaultTheme: DEFAULT_THEME, themes }, null, 2) + '\n';
}
