import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { projectVersion } from './tools/build-version.mjs';

export default defineConfig({
  plugins: [svelte()],
  base: './',
  define: { __BUILT_IN_VERSION__: JSON.stringify(projectVersion().release) },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The web view preloads modules itself.
    modulePreload: { polyfill: false },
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
  },
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
});
