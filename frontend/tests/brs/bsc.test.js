// Every hand-written golden script must pass the BrightScript compiler's checks; the player-only
// components it does not know (diagnostic 1129) are the one exception.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fixturesDir } from './harness.js';

const require = createRequire(import.meta.url);
const { Program } = require('brighterscript');

const UNKNOWN_COMPONENT = 1129;

function diagnostics(text) {
  const program = new Program({ rootDir: fixturesDir, logLevel: 'error' });
  program.setFile('source/main.brs', text);
  program.validate();
  return program.getDiagnostics()
    .filter((d) => d.code !== UNKNOWN_COMPONENT)
    .map((d) => `${d.range.start.line + 1}: ${d.code} ${d.message}`);
}

const goldens = fs.readdirSync(fixturesDir).filter((f) => f.endsWith('.brs')).sort();

test('there are golden scripts to check', () => {
  assert.ok(goldens.includes('portrait_rot270_full.brs'));
});

for (const name of goldens) {
  test(`${name} passes the compiler`, () => {
    const text = fs.readFileSync(path.join(fixturesDir, name), 'utf8');
    assert.deepEqual(diagnostics(text), []);
  });
}

test('a script missing one End If fails the compiler', () => {
  const text = fs.readFileSync(path.join(fixturesDir, 'portrait_rot270_full.brs'), 'utf8');
  const lines = text.split('\n');
  const at = lines.indexOf('                End If', lines.indexOf('    While true'));
  assert.ok(at > 0);
  lines.splice(at, 1);
  assert.notDeepEqual(diagnostics(lines.join('\n')), []);
});
