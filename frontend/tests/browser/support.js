// Shared set-up of the browser tests: the built page served on 127.0.0.1, Debian's
// Chromium driven by playwright-core, and a recording fake back end injected per test.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const distDir = path.resolve(here, '../../dist');
export const shotsDir = path.resolve(here, '../../test-results/screenshots');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.woff2': 'font/woff2', '.json': 'application/json',
};

// Serves a folder; extra(req, res) may answer first (fixtures). Returns { url, close }.
export async function serve(root = distDir, extra = null) {
  const server = http.createServer((req, res) => {
    if (extra && extra(req, res)) return;
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, rel === '/' ? 'index.html' : rel);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) };
}

export async function launch() {
  // playwright gives every launch a fresh profile folder of its own.
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-quic'],
  });
  return browser;
}

// Installs a fake back end in the page before any script runs. `answers` maps a command
// name to a value, or to { err: 'message' }, or to { delayMs, ok|err }, or to
// { byArg: KEY, values: { ARGVALUE: answer }, otherwise: answer } to answer by an argument.
// Every call is recorded in window.__calls as { cmd, args, t }.
export async function installFakeBackend(page, answers = {}) {
  await page.addInitScript((answers) => {
    window.__calls = [];
    window.__answers = answers;
    window.webkit = {
      messageHandlers: {
        zirerir: {
          postMessage: async (text) => {
            const { cmd, args } = JSON.parse(text);
            window.__calls.push({ cmd, args, t: performance.now() });
            let a = Object.prototype.hasOwnProperty.call(window.__answers, cmd) ? window.__answers[cmd] : null;
            if (a && typeof a === 'object' && 'byArg' in a) {
              const key = args?.[a.byArg];
              a = Object.prototype.hasOwnProperty.call(a.values, key) ? a.values[key] : a.otherwise ?? null;
            }
            if (a && typeof a === 'object' && 'delayMs' in a) await new Promise((r) => setTimeout(r, a.delayMs));
            if (a && typeof a === 'object' && 'err' in a) return JSON.stringify({ err: a.err });
            if (a && typeof a === 'object' && 'ok' in a) return JSON.stringify({ ok: a.ok });
            return JSON.stringify({ ok: a });
          },
        },
      },
    };
  }, answers);
}

export async function screenshot(page, name) {
  fs.mkdirSync(shotsDir, { recursive: true });
  const file = path.join(shotsDir, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

// The recorded calls of the fake back end.
export function calls(page) {
  return page.evaluate(() => window.__calls.map(({ cmd, args, t }) => ({ cmd, args, t })));
}

// A server for the harness build (see harness/build.js); built once per test file.
export async function harness() {
  const { buildHarness } = await import('./harness/build.js');
  return serve(await buildHarness());
}

// One server and one browser for a test file, started before its tests and closed after
// them: `const env = useBrowser(harness)`, then env.server.url and env.browser.newPage().
export function useBrowser(start = () => serve()) {
  const env = { server: null, browser: null };
  before(async () => {
    env.server = await start();
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}
