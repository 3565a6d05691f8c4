// Inter, variable weight, Latin subset only: the two files ship with the page. The faces are
// made here rather than by @font-face rules: text laid out while a rule's face is still
// loading makes the web view open a serif face to stand in for it, and text laid out before
// Inter is there opens the system's bold face, both kept for the life of the page. So the
// upright face is loaded before anything is mounted, and only then joins the document's
// fonts; the italic one joins after it and loads when first used.
import uprightUrl from '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2?url';
import italicUrl from '@fontsource-variable/inter/files/inter-latin-wght-italic.woff2?url';

const LATIN =
  'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, ' +
  'U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';

function face(url, style) {
  return new FontFace('Inter', `url(${url}) format('woff2-variations')`, {
    style,
    weight: '100 900',
    display: 'swap',
    unicodeRange: LATIN,
  });
}

// Resolves once the upright face is in place, or could not be: the page then shows in the
// system's sans-serif font, and without the italic face, which would stand in for both.
export const interReady = face(uprightUrl, 'normal')
  .load()
  .then((upright) => {
    document.fonts.add(upright);
    document.fonts.add(face(italicUrl, 'italic'));
  })
  .catch(() => {});
