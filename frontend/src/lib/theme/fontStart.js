// The two faces of Inter ship with the page. They are made as FontFace objects rather than
// by @font-face rules: text laid out while a rule's face is still loading makes the web view
// open a serif face to stand in for it, and text laid out before Inter is there opens the
// system's bold face, both kept for the life of the page. So no text is laid out before the
// upright face is loaded (`interReady`: the splash draws its words then, and the layout comes
// after it), which only then joins the document's fonts; the italic one joins after it and
// loads when first used. The host page starts the upright one (see tools/font-start.mjs),
// before this script has even arrived.
import uprightUrl from '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2?url';
import italicUrl from '@fontsource-variable/inter/files/inter-latin-wght-italic.woff2?url';
import { INTER_FAMILY, interDescriptors, interSource } from './interFace.js';

function face(url, style) {
  return new FontFace(INTER_FAMILY, interSource(url), interDescriptors(style));
}

// The loaded upright face, or null when its file could not be read.
const upright = globalThis.__interUpright ?? face(uprightUrl, 'normal').load().catch(() => null);

// Resolves once the upright face is in place, or could not be: the page then shows in the
// system's sans-serif font, and without the italic face, which would stand in for both.
export const interReady = upright.then((loaded) => {
  if (!loaded) return;
  document.fonts.add(loaded);
  document.fonts.add(face(italicUrl, 'italic'));
});
