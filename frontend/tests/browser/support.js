// Shared set-up of the browser tests: the built page served on 127.0.0.1, Debian's
// Chromium driven by playwright-core, and a recording fake back end injected per test.
import http from 'node:http';
import fs from 'node:fs';
import zlib from 'node:zlib';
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

// The pixels of a PNG from page.screenshot (8-bit RGB or RGBA, not interlaced):
// { width, height, at(x, y) -> [r, g, b] }.
export function pngPixels(buffer) {
  let pos = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const size = buffer.readUInt32BE(pos);
    const kind = buffer.toString('latin1', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + size);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('not an 8-bit, non-interlaced PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (kind === 'IDAT') idat.push(body);
    pos += 12 + size;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const v = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      out[y * stride + i] = (v + [0, a, b, (a + b) >> 1, paeth][filter]) & 0xff;
    }
  }
  return { width, height, at: (x, y) => [...out.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}
