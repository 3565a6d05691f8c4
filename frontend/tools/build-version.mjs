// The program's version as the back end's build states it (project(... VERSION x.y.z) in
// backend/CMakeLists.txt), in the release spelling the back end answers: 35.9.7 is "35.0907".
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const cmakeLists = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../backend/CMakeLists.txt');

export function projectVersion(text = fs.readFileSync(cmakeLists, 'utf8')) {
  const m = /^project\([^)]*\bVERSION\s+(\d+)\.(\d+)\.(\d+)\b/m.exec(text);
  if (!m) throw new Error(`${cmakeLists} states no project version`);
  const [major, minor, patch] = m.slice(1).map(Number);
  if (minor > 99 || patch > 99) throw new Error(`version ${m.slice(1).join('.')} does not fit the release spelling`);
  const two = (n) => String(n).padStart(2, '0');
  return { version: `${major}.${minor}.${patch}`, release: `${major}.${two(minor)}${two(patch)}` };
}
