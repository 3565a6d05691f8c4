// Build step: refuses to build when a manual or an agreement breaks the content checks.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { MANUAL_LANGS, manualProblems, structureProblems, agreementProblems } from './content-checks.js';
import { EULA } from '../src/lib/dialogs/content/eula.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const problems = [];
const manuals = {};
for (const lang of MANUAL_LANGS) {
  const file = path.join(root, 'public/manual', `user_manual_${lang}.html`);
  if (!fs.existsSync(file)) {
    problems.push(`${lang}: ${path.relative(root, file)} is missing`);
    continue;
  }
  const table = (await import(path.join(root, 'src/lib/i18n/locale', `${lang}.js`))).default;
  manuals[lang] = fs.readFileSync(file, 'utf8');
  const title = `Lumatrope Zirerir — ${table.manual.title}`;
  problems.push(...manualProblems(manuals[lang], { lang, title }).map((p) => `${lang}: ${p}`));
}
if (manuals.en) problems.push(...structureProblems(manuals));
problems.push(...agreementProblems(EULA));

if (problems.length) {
  console.error(`content check failed:\n  ${problems.join('\n  ')}`);
  process.exit(1);
}
