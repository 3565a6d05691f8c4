// Writes the seventeen theme palettes as a style sheet, and the splash colour of each theme
// and mode for the shell; run before every build.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { renderPalettes } from '../src/lib/theme/palettes.js';
import { renderSplashColours } from '../src/lib/theme/splash.js';

const theme = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/lib/theme');
for (const [name, text] of [
  ['palettes.css', renderPalettes()],
  ['splash-colours.json', renderSplashColours()],
]) {
  const out = path.join(theme, name);
  if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
}
