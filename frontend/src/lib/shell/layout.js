// The layout's chunk, loaded behind the splash. The page has one style sheet, linked by
// index.html, which lists the entry's component styles, then those of this chunk in import
// order (see vite.config.js): app.css comes last, so that the palettes, tokens and root
// rules close it.
export { default } from './Layout.svelte';
import '../../app.css';
