import { describe, it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { projectVersion } from '../../tools/build-version.mjs';
import { BUILT_IN_VERSION } from '../../src/lib/shell/commands.js';

describe('the version comes from the back end build', () => {
  it.each([
    ['project(x VERSION 35.9.7 LANGUAGES C CXX)', { version: '35.9.7', release: '35.0907' }],
    ['cmake_minimum_required(VERSION 3.25)\nproject(x VERSION 36.10.0)', { version: '36.10.0', release: '36.1000' }],
    ['project(x VERSION 1.99.99)', { version: '1.99.99', release: '1.9999' }],
  ])('%j', (text, want) => {
    expect(projectVersion(text)).toEqual(want);
  });

  it.each(['cmake_minimum_required(VERSION 3.25)\nproject(x)', 'project(x VERSION 35.100.0)', 'project(x VERSION 35.9)'])(
    'refuses %j',
    (text) => {
      expect(() => projectVersion(text)).toThrow();
    },
  );

  it('is the page built-in version and the package version', () => {
    const { version, release } = projectVersion();
    expect(BUILT_IN_VERSION).toBe(release);
    const pkg = JSON.parse(fs.readFileSync(path.resolve(import.meta.dirname, '../../package.json'), 'utf8'));
    expect(pkg.version).toBe(version);
  });
});
