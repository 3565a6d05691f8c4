import { it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { renderPalettes } from '../../src/lib/theme/palettes.js';

it('palettes.css is what the generator writes', () => {
  const file = path.resolve(import.meta.dirname, '../../src/lib/theme/palettes.css');
  expect(fs.readFileSync(file, 'utf8') === renderPalettes()).toBe(true);
});
