// Builds the palettes: a style sheet of its own for each theme (one rule setting the same
// properties in every theme, then its text shades for each mode), and the neutral grey
// defaults in the token layer for a data-theme that names no palette. The page carries only
// the palette of the theme in force. tools/build-palettes.mjs writes the defaults to
// palettes.css and each theme's sheet to palettes/<id>.css.
import {
  ThemeIds, ThemeAccents, AccentTextDark, SurfaceRamps, DefaultPalette, DEFAULT_THEME,
  LIGHT_CONTRAST, STEPS, RAMPS, parseOklch,
} from './themes.js';
import { contrast, hexToRgb, oklchToRgb, oklchToRgbExtended, over, readableShade, rgbToOklch } from './contrast.js';

const PRIMARY_TOP = 0.978;
const PRIMARY_BOTTOM = 0.225;
// Text on a step is dark up to the last step at least this light.
const DARK_TEXT_MIN_LIGHTNESS = 0.7;

function num(v, digits) {
  return String(Number(v.toFixed(digits)));
}

export function oklchText([l, c, h]) {
  return `oklch(${num(l * 100, 3)}% ${num(c, 4)} ${num(h, 3)})`;
}

// The default primary ramp's shape, relative to its step 500: where each lighter step sits
// between 500 and the top, each darker one between the bottom and 500, and its chroma.
function primaryShape() {
  const s = DefaultPalette.primary.steps;
  const [l5, c5] = s[5];
  return s.map(([l, c], i) => ({
    pos: i < 5 ? (l - l5) / (s[0][0] - l5) : (l - s[10][0]) / (l5 - s[10][0]),
    chroma: c / c5,
  }));
}

function derivedPrimary(id) {
  const [l5, c5, h5] = parseOklch(ThemeAccents[id]);
  const steps = primaryShape().map(({ pos, chroma }, i) => {
    if (i === 5) return [l5, c5, h5];
    const l = i < 5 ? l5 + (PRIMARY_TOP - l5) * pos : PRIMARY_BOTTOM + (l5 - PRIMARY_BOTTOM) * pos;
    return [l, c5 * chroma, h5];
  });
  const darkText = AccentTextDark[id];
  let darkUpTo = 300;
  if (darkText) darkUpTo = steps[6][0] >= DARK_TEXT_MIN_LIGHTNESS ? 600 : 500;
  else if (steps[4][0] >= DARK_TEXT_MIN_LIGHTNESS) darkUpTo = 400;
  return { steps, dark: darkText ?? [0.1, 0.04, h5], darkUpTo };
}

function withHue(ramp, hue, chromaFactor) {
  return ramp.steps.map(([l, c]) => [l, c * chromaFactor, hue]);
}

export function paletteOf(id) {
  if (id === DEFAULT_THEME) return DefaultPalette;
  const surface = SurfaceRamps[id];
  const [, sc, sh] = surface[5];
  const neutral = Math.min(1, sc / DefaultPalette.surface.steps[5][1]);
  const primary = derivedPrimary(id);
  const tertiaryHue = (primary.steps[5][2] + 153) % 360;
  return {
    primary,
    secondary: { steps: withHue(DefaultPalette.secondary, sh, neutral), dark: [0.1, 0.008 * neutral, sh], darkUpTo: 400 },
    tertiary: { steps: withHue(DefaultPalette.tertiary, tertiaryHue, 1), dark: [0.1, 0.04, tertiaryHue], darkUpTo: 400 },
    success: DefaultPalette.success,
    warning: DefaultPalette.warning,
    error: DefaultPalette.error,
    surface: { steps: surface, dark: [0.1, Math.min(0.008, sc), sh], darkUpTo: 400 },
  };
}

const greySteps = SurfaceRamps.soller;
const GreyPalette = Object.fromEntries(
  RAMPS.map((name) => [name, { steps: greySteps, dark: [0.1, 0, 0], darkUpTo: 400 }]),
);

function typography({ textScaling, radiusBase, radiusContainer }) {
  return [
    ['--spacing', '.25rem'],
    ['--text-scaling', textScaling],
    ['--base-font-color', 'var(--color-surface-950)'],
    ['--base-font-color-dark', 'var(--color-surface-50)'],
    ['--base-font-family', 'Inter, ui-sans-serif, system-ui, sans-serif'],
    ['--base-font-size', 'inherit'],
    ['--base-line-height', 'inherit'],
    ['--base-font-weight', 'normal'],
    ['--base-font-style', 'normal'],
    ['--base-letter-spacing', '0em'],
    ['--heading-font-color', 'inherit'],
    ['--heading-font-color-dark', 'inherit'],
    ['--heading-font-family', 'lth-font, Inter, ui-sans-serif, system-ui, sans-serif'],
    ['--heading-font-weight', 'bold'],
    ['--heading-font-style', 'normal'],
    ['--heading-letter-spacing', 'inherit'],
    ['--anchor-font-color', 'var(--color-primary-500)'],
    ['--anchor-font-color-dark', 'var(--color-primary-400)'],
    ['--anchor-font-family', 'inherit'],
    ['--anchor-font-size', 'inherit'],
    ['--anchor-line-height', 'inherit'],
    ['--anchor-font-weight', 'inherit'],
    ['--anchor-font-style', 'inherit'],
    ['--anchor-letter-spacing', 'inherit'],
    ['--anchor-text-decoration', 'none'],
    ['--anchor-text-decoration-hover', 'underline'],
    ['--anchor-text-decoration-active', 'none'],
    ['--anchor-text-decoration-focus', 'none'],
    ['--body-background-color', 'var(--color-surface-50)'],
    ['--body-background-color-dark', 'var(--color-surface-950)'],
    ['--radius-base', radiusBase],
    ['--radius-container', radiusContainer],
    ['--default-border-width', '1px'],
    ['--default-divide-width', '1px'],
    ['--default-ring-width', '1px'],
  ];
}

// The custom properties of one palette, in a fixed order: [name, value].
export function paletteProperties(palette, shape, accentText = null) {
  const props = [];
  for (const name of RAMPS) {
    const ramp = palette[name];
    STEPS.forEach((step, i) => {
      const text = name === 'primary' && step === 500 && accentText ? accentText : oklchText(ramp.steps[i]);
      props.push([`--color-${name}-${step}`, text]);
    });
    props.push([`--color-${name}-contrast-dark`, oklchText(ramp.dark)]);
    props.push([`--color-${name}-contrast-light`, oklchText(LIGHT_CONTRAST)]);
    for (const step of STEPS) {
      const which = step <= ramp.darkUpTo ? 'dark' : 'light';
      props.push([`--color-${name}-contrast-${step}`, `var(--color-${name}-contrast-${which})`]);
    }
  }
  return props.concat(typography(shape));
}

const THEMED = { textScaling: '1.067', radiusBase: '.375rem', radiusContainer: '.5rem' };
const PLAIN = { textScaling: '1', radiusBase: '.25rem', radiusContainer: '.25rem' };

function block(selector, props, indent = '') {
  const body = props.map(([k, v]) => `${indent}  ${k}: ${v};`).join('\n');
  return `${indent}${selector} {\n${body}\n${indent}}`;
}

// Surface steps behind the app tokens (tokens.css), by mode.
const SURFACES = {
  light: { bg: 0, card: 0, input: 0, ctrl: 2, hover: 3, menu: 1, menuHover: 2, fg: 9, muted: 5 },
  dark: { bg: 10, card: 9, input: 8, ctrl: 7, hover: 6, menu: 8, menuHover: 7, fg: 0, muted: 4 },
};
// Text at least this readable; a little above the 4.5:1 that checkers ask for, so that
// rounding in the browser's colour mixing cannot take it under.
const TEXT_RATIO = 4.6;
const DANGER = '#ef4444';
const WARNING = '#f59e0b';
const OK = '#22c55e';
const ALERT = '#dc2626';
const SUCCESS = '#16a34a';

// Text shades derived from each palette for one mode: the colours of the page's rules, kept
// in hue and moved in lightness only as far as they must to read on what lies behind them.
export function textTokens(id, mode) {
  const ramp = SurfaceRamps[id];
  const at = Object.fromEntries(Object.entries(SURFACES[mode]).map(([k, i]) => [k, oklchToRgb(ramp[i])]));
  const darker = mode === 'light';
  const props = [];
  const plain = [at.bg, at.card, at.input, at.ctrl, at.menu, at.menuHover];

  let hover = ramp[SURFACES[mode].hover];
  // a control under the pointer keeps its text readable: a dark surface darkened as needed
  if (!darker) {
    hover = readableShade(hover, [at.fg], TEXT_RATIO, true);
    if (hover !== ramp[SURFACES[mode].hover]) props.push(['--bg-hover', oklchText(hover)]);
  }

  const muted = readableShade(ramp[SURFACES[mode].muted], plain, TEXT_RATIO, darker);
  props.push(['--fg-muted', oklchText(muted)]);

  // The chosen segment option (on 12 % accent) reads at least as well as the muted others
  // of its group (on the control background).
  const accent = parseOklch(ThemeAccents[id]);
  const accentRgb = oklchToRgbExtended(accent);
  const tinted = [
    over(accentRgb, 0.12, at.menu), over(accentRgb, 0.16, at.menu), over(accentRgb, 0.22, at.ctrl),
    over(accentRgb, 0.12, at.card),
  ];
  const optionRatio = Math.max(TEXT_RATIO, contrast(oklchToRgb(muted), at.ctrl) + 0.1);
  // a pressed tool button under the pointer shows the hover background
  const accentText = readableShade(accent, [at.card, at.menu, oklchToRgb(hover), ...tinted.slice(1), [tinted[0], optionRatio]],
    TEXT_RATIO, darker);
  props.push(['--accent-text', oklchText(accentText)]);

  // Text on the accent: the palette's contrast colour for it, or its other one where that
  // reads and the first does not.
  const light = oklchToRgb(LIGHT_CONTRAST);
  const dark = oklchToRgb(paletteOf(id).primary.dark);
  const onAccent = (c) => contrast(c, oklchToRgb(accent));
  if (!AccentTextDark[id] && onAccent(light) < TEXT_RATIO && onAccent(dark) > onAccent(light)) {
    props.push(['--accent-fg', 'var(--color-primary-contrast-dark)']);
  }

  // a colour that reads as it is stays as the rule gives it
  const shade = (hex, backgrounds) => {
    const lch = rgbToOklch(hexToRgb(hex));
    const found = readableShade(lch, backgrounds, TEXT_RATIO, darker);
    return found === lch ? hex : oklchText(found);
  };
  // status texts on their own faint tint (10 to 22 %) of the menu or card background
  const tints = (hex) => [0.1, 0.12, 0.22].flatMap((a) => [over(hexToRgb(hex), a, at.menu), over(hexToRgb(hex), a, at.card)]);
  props.push(['--danger-text', shade(DANGER, [at.card, ...tints(DANGER)])]);
  props.push(['--warning-text', shade(WARNING, [at.card, ...tints(WARNING)])]);
  props.push(['--ok-text', shade(OK, [at.card, ...tints(OK)])]);
  props.push(['--alert-text', shade(ALERT, [at.card])]);
  props.push(['--success-text', shade(SUCCESS, [at.card])]);
  return props;
}

const HEADER = '/* Generated by tools/build-palettes.mjs from src/lib/theme/themes.js; do not edit. */';

export function renderPalettes() {
  return [HEADER, `@layer theme {\n${block(':root', paletteProperties(GreyPalette, PLAIN), '  ')}\n}`].join('\n\n') + '\n';
}

// Any mode but dark is light, as in tokens.css.
export function renderThemePalette(id) {
  return [
    HEADER,
    block(`[data-theme=${id}]`, paletteProperties(paletteOf(id), THEMED, ThemeAccents[id])),
    block(`[data-theme=${id}]:not([data-mode=dark])`, textTokens(id, 'light')),
    block(`[data-theme=${id}][data-mode=dark]`, textTokens(id, 'dark')),
  ].join('\n\n') + '\n';
}
