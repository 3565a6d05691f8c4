// Writes the seventeen theme palettes as a style sheet; run before every build.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { renderPalettes } from '../src/lib/theme/palettes.js';

const out = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/lib/theme/palettes.css');
const text = renderPalettes();
if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
