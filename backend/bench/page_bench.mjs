// The built page in headless Chromium with a fake back end that answers at once:
//   - opening a project of 1,000 widgets, from the click on "Load" to the first frame with
//     every rectangle laid out, against the same browser building the same 1,000 boxes with
//     their two labels by hand in a blank page from a click;
//   - the script time of one pointer move while a rectangle is dragged, among 500 elements
//     against among 10.
// Runs interleaved; medians. Prints RATIO lines.
//   node backend/bench/page_bench.mjs [RUNS]
import fs from 'node:fs';
import path from 'node:path';
import { distDir } from '../../frontend/tests/browser/support.js';
import { serve, launch, median, design, designer, loadDesign } from './page_common.mjs';

const RUNS = Number(process.argv[2] ?? 7);
// Armed before the click: from the click on, looks at each frame for `count` rectangles and,
// in the first one that has them, lays them out; resolves to the time from the click to then.
// Both pages are timed this way, so neither pays for a round trip of the driver.
const armRectWait = (count) => {
  window.__opened = new Promise((resolve) => {
    let clicked = null;
    addEventListener('click', () => {
      if (clicked !== null) return;
      clicked = performance.now();
      const check = () => {
        const rects = document.querySelectorAll('.stage .rect, .bench-stage .rect');
        if (rects.length >= count) {
          rects[rects.length - 1].getBoundingClientRect();
          resolve(performance.now() - clicked);
        } else {
          requestAnimationFrame(check);
        }
      };
      requestAnimationFrame(check);
    }, true);
  });
};

async function openOurs(browser, url) {
  const page = await designer(browser, url, 1000);
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  const item = page.getByRole('menuitem', { name: 'Load', exact: true });
  await item.waitFor();
  await page.evaluate(armRectWait, 1000);
  await item.click();
  const ms = await page.evaluate(() => window.__opened);
  await page.close();
  return ms;
}

const font = fs.readdirSync(path.join(distDir, 'assets')).find((f) => /^inter-latin-wght-normal-.*\.woff2$/.test(f));
const BLANK = `<!doctype html><html><head><style>
    @font-face { font-family: Inter; font-style: normal; font-weight: 100 900; src: url('assets/${font}') format('woff2-variations'); }
    *, ::before, ::after { box-sizing: border-box; margin: 0; padding: 0; border: 0 solid; }
    html { line-height: 1.5; font-family: Inter, ui-sans-serif, system-ui, sans-serif; }
    .bench-stage { position: relative; width: 1920px; height: 1080px; transform: scale(0.6); transform-origin: 0 0;
      overflow: hidden; background: #000; }
    .rect { position: absolute; box-sizing: border-box; border: 2px solid var(--c); cursor: pointer; touch-action: none;
      user-select: none; }
    .rect::before { content: ''; position: absolute; inset: -3px; }
    .bar { position: absolute; left: 0; right: 0; padding: 0 8px; color: #fff; font-weight: 700; font-size: 44px;
      white-space: nowrap; overflow: hidden; text-overflow: ellipsis; pointer-events: none; }
    .top { top: 0; height: 90px; line-height: 90px; background: rgb(0 0 0 / 0.45); }
    .bottom { bottom: 0; height: 60px; line-height: 60px; background: rgb(0 0 0 / 0.38); }
  </style></head><body><button id="go">Load</button><div class="bench-stage"></div></body></html>`;

// The same boxes as the designer's rectangles: the same elements, attributes and labels, the
// same rules (the page's font included, loaded before the click) and a stage scaled alike.
async function openBlank(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(url + '/blank.html');
  await page.evaluate(() => document.fonts.load('700 44px Inter'));
  const widgets = design(1000).widgets;
  await page.evaluate((widgets) => {
    const colors = { html: '#0ea5e9', rss: '#f59e0b' };
    const count = { html: 0, rss: 0 };
    document.getElementById('go').addEventListener('click', () => {
      const stage = document.querySelector('.bench-stage');
      for (const w of widgets) {
        const label = `${w.kind}${++count[w.kind]}`;
        const r = document.createElement('div');
        r.className = 'rect';
        r.setAttribute('role', 'button');
        r.tabIndex = 0;
        r.setAttribute('aria-label', label);
        r.setAttribute('aria-pressed', 'false');
        r.dataset.kind = 'widget';
        r.dataset.widgetKind = w.kind;
        r.style.cssText = `left: ${w.x}px; top: ${w.y}px; width: ${w.width}px; height: ${w.height}px; z-index: 1; ` +
          `--c: ${colors[w.kind]}; background: ${colors[w.kind]};`;
        const top = document.createElement('div');
        top.className = 'bar top';
        top.textContent = label;
        const bottom = document.createElement('div');
        bottom.className = 'bar bottom';
        bottom.title = w.url;
        bottom.textContent = w.url;
        r.append(top, bottom);
        stage.append(r);
      }
    });
  }, widgets);
  await page.evaluate(armRectWait, 1000);
  await page.click('#go');
  const ms = await page.evaluate(() => window.__opened);
  await page.close();
  return ms;
}

// Median script time from a pointer move to the end of the page's handling of it (the
// store's effects run in a microtask queued during the handlers, before the one measuring).
async function dragScript(browser, url, count) {
  const page = await designer(browser, url, count);
  await loadDesign(page, count);
  const box = await page.getByRole('button', { name: 'html1', exact: true }).boundingBox();
  await page.evaluate(() => {
    window.__scripts = [];
    let at = 0;
    addEventListener('pointermove', () => (at = performance.now()), true);
    addEventListener('pointermove', () => queueMicrotask(() => window.__scripts.push(performance.now() - at)));
  });
  const x = box.x + 20, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 60; i++) await page.mouse.move(x - i * 4, y - i * 2);
  await page.mouse.up();
  const scripts = await page.evaluate(() => window.__scripts);
  await page.close();
  return median(scripts);
}

const server = await serve(distDir, (req, res) => {
  if (req.url !== '/blank.html') return false;
  res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(BLANK);
  return true;
});
const browser = await launch();
try {
  const ours = [], blank = [], few = [], many = [];
  for (let run = 0; run < RUNS; run++) {
    // turns alternate, so that a slow spell of the machine falls on each
    if (run % 2) {
      blank.push(await openBlank(browser, server.url));
      ours.push(await openOurs(browser, server.url));
    } else {
      ours.push(await openOurs(browser, server.url));
      blank.push(await openBlank(browser, server.url));
    }
    few.push(await dragScript(browser, server.url, 10));
    many.push(await dragScript(browser, server.url, 500));
    console.log(`run ${run + 1}: open 1000 ${ours.at(-1).toFixed(0)} ms, blank page ${blank.at(-1).toFixed(0)} ms; ` +
      `script per move ${few.at(-1).toFixed(2)} ms (10), ${many.at(-1).toFixed(2)} ms (500)`);
  }
  const [o, b, f, m] = [ours, blank, few, many].map(median);
  console.log(`RATIO page_open_1000_widgets ${(o / b).toFixed(2)}x (${o.toFixed(0)} ms vs ${b.toFixed(0)} ms)`);
  // a floor of 0.05 ms: below it the clock's own steps decide
  console.log(`RATIO page_drag_script_per_move_500_vs_10 ${(Math.max(m, 0.05) / Math.max(f, 0.05)).toFixed(2)}x ` +
    `(${m.toFixed(2)} ms vs ${f.toFixed(2)} ms)`);
} finally {
  await browser.close();
  await server.close();
}
