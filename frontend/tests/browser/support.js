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
// name to a value, or to { err: 'message' }, or to
// { gate: 'NAME', ok|err }, held until the test calls release(page, 'NAME'), or to
// { byArg: KEY, values: { ARGVALUE: answer }, otherwise: answer } to answer by an argument.
// Every call is recorded in window.__calls as { cmd, args, t }; window.__held lists the
// gates a call waits at.
export async function installFakeBackend(page, answers = {}) {
  await page.addInitScript((answers) => {
    window.__calls = [];
    window.__answers = answers;
    // A gate opened before its call arrives lets that call through at once.
    const gates = {};
    const gate = (name) => (gates[name] ??= (() => {
      let open;
      const opened = new Promise((r) => (open = r));
      return { opened, open };
    })());
    // Timers the page has set and that have neither fired nor been cleared, by delay: a test
    // waits for a debounce to have run instead of sleeping past it.
    const pending = new Map();
    const setTimer = window.setTimeout.bind(window);
    const clearTimer = window.clearTimeout.bind(window);
    window.setTimeout = (fn, delay, ...rest) => {
      const id = setTimer((...a) => {
        pending.delete(id);
        if (typeof fn === 'function') fn(...a);
      }, delay, ...rest);
      pending.set(id, Number(delay) || 0);
      return id;
    };
    window.clearTimeout = (id) => {
      pending.delete(id);
      clearTimer(id);
    };
    window.__pendingTimers = (delay) => [...pending.values()].filter((d) => d === delay).length;
    window.__held = [];
    window.__release = (name) => gate(name).open();
    window.__gate = async (name) => {
      window.__held.push(name);
      await gate(name).opened;
      window.__held.splice(window.__held.indexOf(name), 1);
    };
    window.webkit = {
      messageHandlers: {
        zirerir: {
          postMessage: async (text) => {
            const { cmd, args } = JSON.parse(text);
            const call = { cmd, args, t: performance.now() };
            window.__calls.push(call);
            const reply = await answer(cmd, args);
            call.answered = true;
            return reply;
          },
        },
      },
    };
    async function answer(cmd, args) {
      let a = Object.prototype.hasOwnProperty.call(window.__answers, cmd) ? window.__answers[cmd] : null;
      if (a && typeof a === 'object' && 'byArg' in a) {
        const key = args?.[a.byArg];
        a = Object.prototype.hasOwnProperty.call(a.values, key) ? a.values[key] : a.otherwise ?? null;
      }
      if (a && typeof a === 'object' && 'gate' in a) await window.__gate(a.gate);
      if (a && typeof a === 'object' && 'err' in a) return JSON.stringify({ err: a.err });
      if (a && typeof a === 'object' && 'ok' in a) return JSON.stringify({ ok: a.ok });
      return JSON.stringify({ ok: a });
    }
  }, answers);
}

export async function screenshot(page, name) {
  fs.mkdirSync(shotsDir, { recursive: true });
  const file = path.join(shotsDir, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

// Waits until a call is held at the gate, so the test sees the page in that state for sure.
export function heldAt(page, name) {
  return page.waitForFunction((name) => window.__held?.includes(name), name);
}

// Lets the calls held at the gate (and any that come later) through.
export function release(page, name) {
  return page.evaluate((name) => window.__release(name), name);
}

// Resolves after the page has rendered the next frame twice: whatever its last change set
// off (a resize observer, a transition start) has been laid out and painted.
export function frames(page, n = 2) {
  return page.evaluate((n) => new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  }), n);
}

// The page writes the preferences this long after their last change.
export const PREFERENCES_DELAY_MS = 400;

// Resolves once the page has had every call of cmd answered (at least `count` of them) and
// has drawn the outcome.
export async function answered(page, cmd, count = 1) {
  await page.waitForFunction(([cmd, count]) => {
    const made = window.__calls.filter((c) => c.cmd === cmd);
    return made.length >= count && made.every((c) => c.answered);
  }, [cmd, count]);
  await frames(page);
}

// Resolves once no timer of delayMs that the page set is still to fire (see installFakeBackend):
// a debounce of that length has run, and so has whatever it saves.
export function timersDone(page, delayMs) {
  return page.waitForFunction((d) => window.__pendingTimers(d) === 0, delayMs);
}

// Resolves once no finite animation or transition runs in the page: entrances and fades are
// over, so boxes and screenshots show where things come to rest.
export async function animationsDone(page) {
  await page.waitForFunction(() => document.getAnimations().every((a) =>
    a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity));
  await frames(page);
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
