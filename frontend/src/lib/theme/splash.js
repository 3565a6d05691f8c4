// The colour the native window shows before the page's first frame, for each theme and mode:
// the card background (surface 50 in light mode, 900 in dark), as the style sheet states it.
// tools/build-palettes.mjs writes the table to splash-colours.json, which the shell compiles in.
import { ThemeIds, DEFAULT_THEME, STEPS, parseOklch } from './themes.js';
import { paletteOf, oklchText } from './palettes.js';

const CARD_STEP = { light: 50, dark: 900 };

function srgbChannel(linear) {
  const v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * Math.pow(linear, 1 / 2.4) - 0.055;
  return Math.min(1, Math.max(0, v));
}

// OKLCH (lightness 0 to 1, chroma, hue in degrees) to sRGB channels 0 to 1, clipped into the gamut.
export function oklchToSrgb([l, c, h]) {
  const rad = (h * Math.PI) / 180;
  const a = c * Math.cos(rad);
  const b = c * Math.sin(rad);
  const l_ = l + 0.3963377774 * a + 0.2158037573 * b;
  const m_ = l - 0.1055613458 * a - 0.0638541728 * b;
  const s_ = l - 0.0894841775 * a - 1.291485548 * b;
  const [L, M, S] = [l_ ** 3, m_ ** 3, s_ ** 3];
  return [
    srgbChannel(4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S),
    srgbChannel(-1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S),
    srgbChannel(-0.0041960863 * L - 0.7034186147 * M + 1.707614701 * S),
  ];
}

export function hexOf(rgb) {
  return '#' + rgb.map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
}

// The value the style sheet holds, so that the splash and the page's first frame agree.
function cardColour(palette, mode) {
  return hexOf(oklchToSrgb(parseOklch(oklchText(palette.surface.steps[STEPS.indexOf(CARD_STEP[mode])]))));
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
