// compile_design through the test driver, with the default operator settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { compileDesign, baseDesign, fixturesDir } from './harness.js';

test('each golden design compiles to its hand-written script', () => {
  const designs = fs.readdirSync(fixturesDir).filter((f) => f.endsWith('.json'));
  assert.ok(designs.length > 0);
  for (const name of designs) {
    const design = JSON.parse(fs.readFileSync(path.join(fixturesDir, name), 'utf8'));
    const expected = fs.readFileSync(path.join(fixturesDir, name.replace(/\.json$/, '.brs')), 'utf8');
    assert.deepEqual(compileDesign({ design }), { resolve: expected }, name);
  }
});

test('bad designs are refused with the first failing rule', () => {
  const v = { id: 'v', x: 0, y: 0, width: 10, height: 10, sourceUrl: 'rtsp://127.0.0.1/' };
  const cases = [
    [baseDesign({ videos: [v, v, v], targetWidth: 0 }), 'at most 2 video windows are supported, got 3'],
    [baseDesign({ videos: [v, v], targetWidth: 0 }), 'target resolution must be non-zero'],
    [baseDesign({ rotationDirection: '180', background: { kind: 'color', mode: 9 } }),
      'rotationDirection must be "90" or "270", got "180"'],
    [baseDesign({ background: { kind: 'html', mode: 4 }, frameRate: ' ' }), 'background mode must be 0-3, got 4'],
    [baseDesign({ frameRate: '\t ' }), 'frameRate must not be empty'],
    [{ name: 'n', background: { kind: 'color' } },
      'invalid args `design` for command `compile_design`: missing field `id`'],
  ];
  for (const [design, message] of cases) assert.deepEqual(compileDesign({ design }), { reject: message });
});
