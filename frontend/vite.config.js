import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import fs from 'node:fs';
import { projectVersion } from './tools/build-version.mjs';
import { ThemeIds } from './src/lib/theme/themes.js';
import { writePalettes } from './tools/build-palettes.mjs';
import { latin1Scripts } from './tools/latin1-scripts.mjs';
import { localeText } from './tools/locale-text.mjs';
import { fontStart } from './tools/font-start.mjs';

writePalettes();

const palettes = new URL('./src/lib/theme/palettes/', import.meta.url);

// Each theme's palette as a style sheet of its own at palettes/<id>.css, for the host page
// to link the stored theme's before the first paint; the host page learns the ids here.
function themePalettes() {
  const read = (id) => fs.readFileSync(new URL(`${id}.css`, palettes), 'utf8');
  return {
    name: 'theme-palettes',
    transformIndexHtml: { order: 'pre', handler: (html) => html.replace('%THEME_IDS%', ThemeIds.join(' ')) },
    configureServer(server) {
      server.middlewares.use('/palettes/', (req, res, next) => {
        const id = /^\/([a-z]+)\.css$/.exec(req.url ?? '')?.[1];
        if (!ThemeIds.includes(id)) return next();
        res.setHeader('content-type', 'text/css');
        res.end(read(id));
      });
    },
    generateBundle() {
      for (const id of ThemeIds) this.emitFile({ type: 'asset', fileName: `palettes/${id}.css`, source: read(id) });
    },
  };
}

export default defineConfig({
  plugins: [svelte(), themePalettes(), localeText(), latin1Scripts(), fontStart()],
  base: './',
  define: { __BUILT_IN_VERSION__: JSON.stringify(projectVersion().release) },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // No preload links for a lazy chunk's imports: the web view does not take a preloaded
    // module up when the chunk itself is imported, and fetched every such file twice. It asks
    // for them itself once the chunk has been read.
    modulePreload: false,
    // One style sheet for all chunks, linked by index.html: the entry's styles, then those
    // of the layout's chunk, in which app.css comes last.
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        assetFileNames: (asset) =>
          asset.names?.includes('style.css') ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    // A bound against a hang only: on a machine busy with other work a file's first test,
    // which pays for setting up its document, can take far beyond the default 5 s.
    testTimeout: 60000,
    hookTimeout: 60000,
    include: ['tests/unit/**/*.test.js', 'src/**/*.test.js'],
    // the palettes' text as the page reads it, where other style sheets are left out
    css: { include: [/\/theme\/palettes\//] },
  },
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
});
