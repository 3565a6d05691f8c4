// Builds the harness page into test-results/harness: the real index.html with the
// harness entry in place of the page's main script.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import pageConfig from '../../../vite.config.js';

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
    // The page's own plugins, so that the harness page is built as the page is.
    plugins: [
      ...pageConfig.plugins,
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
