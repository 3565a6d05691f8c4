// The reference of drag_bench.py: the same drag of html1 in the built page in headless
// Chromium, with real input events (CDP Input.dispatchMouseEvent through Playwright's mouse).
//   node backend/bench/drag_chromium.mjs design COUNT      prints the design of COUNT widgets
//   node backend/bench/drag_chromium.mjs drag JSON         one drag; prints what the page saw
// JSON: { count, viewport: {width, height}, steps, stepMs, drag: [dx, dy], warm }
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, design, designer, loadDesign } from './page_common.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [mode, arg] = process.argv.slice(2);

if (mode !== 'design' && mode !== 'drag') {
  console.error('usage: drag_chromium.mjs design COUNT | drag JSON');
  process.exit(2);
}
const how = mode === 'drag' ? JSON.parse(arg) : null;
const pause = (until) => new Promise((r) => setTimeout(r, Math.max(0, until - performance.now())));

// The path of the window's drag: `steps` moves `stepMs` apart along a straight line; the
// warm-up goes half way and back.
async function drag(page, [sx, sy], back) {
  let path = Array.from({ length: how.steps }, (_, i) => (i + 1) / how.steps);
  if (back) path = [...path.slice(0, how.steps / 2), ...path.slice(0, how.steps / 2).reverse().slice(1), 0];
  await page.mouse.move(sx, sy);
  await pause(performance.now() + 100);
  await page.mouse.down();
  const t0 = performance.now();
  for (const [i, f] of path.entries()) {
    await pause(t0 + (i + 1) * how.stepMs);
    await page.mouse.move(Math.round(sx + how.drag[0] * f), Math.round(sy + how.drag[1] * f));
  }
  await pause(performance.now() + 50);
  await page.mouse.up();
  await page.waitForFunction(() => window.__dragProbe.state === 'idle');
}

if (mode === 'design') {
  // not process.exit(): it would cut a long write to a pipe short
  process.stdout.write(JSON.stringify(design(Number(arg))));
} else {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await designer(browser, server.url, how.count, how.viewport);
    await loadDesign(page, how.count);
    await page.evaluate(fs.readFileSync(path.join(here, 'drag_probe.js'), 'utf8'));
    const from = await page.evaluate(() => {
      const r = document.querySelector('.stage .rect[aria-label="html1"]').getBoundingClientRect();
      return [Math.round(r.left + 20), Math.round(r.top + r.height / 2)];
    });
    const x0 = await page.evaluate(() => parseFloat(document.querySelector('.stage .rect[aria-label="html1"]').style.left));
    if (how.warm) {
      await drag(page, from, true);
      await page.evaluate(() => window.__dragProbe.reset());
    }
    await drag(page, from, false);
    const seen = await page.evaluate(() => window.__dragProbe.result());
    seen.moved = (await page.evaluate(() => parseFloat(document.querySelector('.stage .rect[aria-label="html1"]').style.left))) - x0;
    process.stdout.write(JSON.stringify(seen));
  } finally {
    await browser.close();
    await server.close();
  }
}
