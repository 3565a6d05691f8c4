// Builds the palette style sheet: one rule per theme, each setting the same properties, plus
// neutral grey defaults in the token layer for a data-theme that names no palette.
// tools/build-palettes.mjs writes the result to palettes.css.
import {
  ThemeIds, ThemeAccents, AccentTextDark, SurfaceRamps, DefaultPalette, DEFAULT_THEME,
  LIGHT_CONTRAST, STEPS, RAMPS, parseOklch,
} from './themes.js';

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

export function renderPalettes() {
  const parts = [
    '/* Generated by tools/build-palettes.mjs from src/lib/theme/themes.js; do not edit. */',
    `@layer theme {\n${block(':root', paletteProperties(GreyPalette, PLAIN), '  ')}\n}`,
  ];
  for (const id of ThemeIds) {
    parts.push(block(`[data-theme=${id}]`, paletteProperties(paletteOf(id), THEMED, ThemeAccents[id])));
  }
  return parts.join('\n\n') + '\n';
}
