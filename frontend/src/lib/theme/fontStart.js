// Imported first of all: the upright Inter face starts loading as the page's script starts
// and is in place for the splash's first layout. A preload link does not serve here: the
// web view's cache keeps no file that nothing uses yet, so the font came a second time when
// the splash first asked for it, and the splash was laid out once in a fallback font and
// again when Inter came, both on the way of the start-up steps.
document.fonts?.load('1em Inter').catch(() => {});
