// Inter, variable weight, Latin subset only: what both of its faces declare. Read by the page
// (fontStart.js) and by the build, which starts the upright face from the host page.
export const INTER_FAMILY = 'Inter';

export const INTER_LATIN =
  'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, ' +
  'U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';

export function interDescriptors(style) {
  return { style, weight: '100 900', display: 'swap', unicodeRange: INTER_LATIN };
}

export function interSource(url) {
  return `url(${url}) format('woff2-variations')`;
}
