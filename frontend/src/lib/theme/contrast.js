// Colour arithmetic for readable text: OKLCH to sRGB, alpha compositing and the contrast
// ratio of two colours (relative luminance, as accessibility checkers measure it).

// [l 0..1, c, h degrees] to linear sRGB, unclipped.
function oklchToLinear([l, c, h]) {
  const a = c * Math.cos((h * Math.PI) / 180);
  const b = c * Math.sin((h * Math.PI) / 180);
  const l_ = (l + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m_ = (l - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s_ = (l - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    4.0767416621 * l_ - 3.3077115913 * m_ + 0.2309699292 * s_,
    -1.2684380046 * l_ + 2.6097574011 * m_ - 0.3413193965 * s_,
    -0.0041960863 * l_ - 0.7034186147 * m_ + 1.707614701 * s_,
  ];
}

const encode = (v) => (v <= 0.0031308 ? 12.92 * v : 1.055 * v ** (1 / 2.4) - 0.055);
const decode = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);

export function inGamut(lch) {
  return oklchToLinear(lch).every((v) => v >= -1e-4 && v <= 1 + 1e-4);
}

// sRGB [0..1] x3, clipped per channel as the browsers draw an out-of-gamut colour.
export function oklchToRgb(lch) {
  return oklchToLinear(lch).map((v) => encode(Math.min(1, Math.max(0, v))));
}

// Extended sRGB, unclipped: what colour mixing in sRGB starts from.
export function oklchToRgbExtended(lch) {
  return oklchToLinear(lch).map((v) => Math.sign(v) * encode(Math.abs(v)));
}

export function luminance([r, g, b]) {
  return 0.2126 * decode(r) + 0.7152 * decode(g) + 0.0722 * decode(b);
}

export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// `top` with opacity `alpha` over the opaque `under`, in sRGB.
export function over(top, alpha, under) {
  return top.map((v, i) => Math.min(1, Math.max(0, v * alpha + under[i] * (1 - alpha))));
}

export function hexToRgb(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
}

// Linear sRGB to OKLCH, for colours given in hexadecimal.
export function rgbToOklch(rgb) {
  const [r, g, b] = rgb.map(decode);
  const l_ = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const m_ = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const s_ = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const L = 0.2104542553 * l_ + 0.793617785 * m_ - 0.0040720468 * s_;
  const A = 1.9779984951 * l_ - 2.428592205 * m_ + 0.4505937099 * s_;
  const B = 0.0259040371 * l_ + 0.7827717662 * m_ - 0.808675766 * s_;
  return [L, Math.hypot(A, B), ((Math.atan2(B, A) * 180) / Math.PI + 360) % 360];
}

// The shade of `lch` closest to it that reads at `ratio` or more on every one of
// `backgrounds` (sRGB; an entry [bg, ratio] asks a ratio of its own): the same hue,
// lightness moved away from the backgrounds (darker on light ones, lighter on dark ones),
// chroma lowered only as far as sRGB needs.
export function readableShade(lch, backgrounds, ratio, darker) {
  const needs = backgrounds.map((b) => (Array.isArray(b[0]) ? b : [b, ratio]));
  const reads = (c) => needs.every(([bg, r]) => contrast(oklchToRgb(c), bg) >= r);
  if (reads(lch)) return lch;
  const [, c0, h] = lch;
  for (let l = lch[0]; l >= 0 && l <= 1; l += darker ? -0.005 : 0.005) {
    let c = c0;
    while (c > 0 && !inGamut([l, c, h])) c = Math.max(0, c - 0.002);
    if (reads([l, c, h])) return [l, c, h];
  }
  return darker ? [0, 0, h] : [1, 0, h];
}
