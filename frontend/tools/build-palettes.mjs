// Writes the grey default palette, each theme's palette as a style sheet of its own, and the
// splash colour of each theme and mode for the shell; run before every build.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { renderPalettes, renderThemePalette } from '../src/lib/theme/palettes.js';
import { renderSplashColours } from '../src/lib/theme/splash.js';
import { ThemeIds } from '../src/lib/theme/themes.js';

const theme = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/lib/theme');

// The per-theme sheets are not kept in the repository: the page's configuration calls this, so
// every build, test run and dev server has them, written only where they changed.
export function writePalettes() {
  fs.mkdirSync(path.join(theme, 'palettes'), { recursive: true });
  for (const [name, text] of [
    ['palettes.css', renderPalettes()],
    ['splash-colours.json', renderSplashColours()],
    ...ThemeIds.map((id) => [`palettes/${id}.css`, renderThemePalette(id)]),
  ]) {
    const out = path.join(theme, name);
    if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) writePalettes();
