// Builds the harness page into test-results/harness: the real index.html with the
// harness entry in place of the page's main script.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import pageConfig, { themePalettes } from '../../../vite.config.js';
import { localeText } from '../../../tools/locale-text.mjs';
import { latin1Scripts } from '../../../tools/latin1-scripts.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
export const harnessDir = path.join(root, 'test-results/harness');

let built = null;

export function buildHarness() {
  built ??= build({
    root,
    configFile: false,
    logLevel: 'error',
    base: './',
    plugins: [
      svelte(),
      themePalettes(),
      localeText(),
      latin1Scripts(),
      {
        name: 'harness-entry',
        transformIndexHtml: {
          order: 'pre',
          handler: (html) => html.replace('/src/main.js', '/tests/browser/harness/entry.js'),
        },
      },
    ],
    // the page's own build settings (one style sheet for all chunks, its constants), elsewhere
    define: pageConfig.define,
    build: { ...pageConfig.build, outDir: harnessDir },
  }).then(() => harnessDir);
  return built;
}
