// The built page in headless Chromium with a fake back end that answers at once:
//   - opening a project of 1,000 widgets, from the click on "Load" to every rectangle laid
//     out, against the same browser building 1,000 positioned boxes with their two labels in
//     a blank page from a click;
//   - the script time of one pointer move while a rectangle is dragged, among 500 elements
//     against among 10.
// Runs interleaved; medians. Prints RATIO lines.
//   node backend/bench/page_bench.mjs [RUNS]
import { serve, launch, median, design, designer, loadDesign } from './page_common.mjs';

const RUNS = Number(process.argv[2] ?? 7);

// Resolves in the first frame in which `count` rectangles exist, after laying them out.
const waitForRects = (count) => new Promise((resolve) => {
  const check = () => {
    const rects = document.querySelectorAll('.stage .rect, .bench-stage .rect');
    if (rects.length >= count) {
      rects[rects.length - 1].getBoundingClientRect();
      resolve(performance.now());
    } else {
      requestAnimationFrame(check);
    }
  };
  check();
});

async function openOurs(browser, url) {
  const page = await designer(browser, url, 1000);
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  const item = page.getByRole('menuitem', { name: 'Load', exact: true });
  await item.waitFor();
  await page.evaluate(() => {
    window.__clicked = null;
    addEventListener('click', () => (window.__clicked ??= performance.now()), true);
  });
  await item.click();
  const done = await page.evaluate(waitForRects, 1000);
  const ms = done - (await page.evaluate(() => window.__clicked));
  await page.close();
  return ms;
}

async function openBlank(browser) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.setContent(`<!doctype html><html><head><style>
    body { margin: 0; font: 14px sans-serif; }
    .bench-stage { position: relative; width: 1920px; height: 1080px; transform: scale(0.6); transform-origin: 0 0; background: #000; }
    .rect { position: absolute; box-sizing: border-box; border: 2px solid #0ea5e9; background: #0ea5e9; }
    .bar { position: absolute; left: 0; right: 0; padding: 0 8px; color: #fff; font-weight: 700; font-size: 44px;
      white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
    .top { top: 0; height: 90px; line-height: 90px; background: rgb(0 0 0 / 0.45); }
    .bottom { bottom: 0; height: 60px; line-height: 60px; background: rgb(0 0 0 / 0.28); }
  </style></head><body><button id="go">Load</button><div class="bench-stage"></div></body></html>`);
  const widgets = design(1000).widgets;
  await page.evaluate((widgets) => {
    window.__clicked = null;
    document.getElementById('go').addEventListener('click', () => {
      window.__clicked = performance.now();
      const stage = document.querySelector('.bench-stage');
      for (const w of widgets) {
        const r = document.createElement('div');
        r.className = 'rect';
        Object.assign(r.style, { left: `${w.x}px`, top: `${w.y}px`, width: `${w.width}px`, height: `${w.height}px` });
        const top = document.createElement('div');
        top.className = 'bar top';
        top.textContent = w.id;
        const bottom = document.createElement('div');
        bottom.className = 'bar bottom';
        bottom.textContent = w.url;
        r.append(top, bottom);
        stage.append(r);
      }
    });
  }, widgets);
  await page.click('#go');
  const done = await page.evaluate(waitForRects, 1000);
  const ms = done - (await page.evaluate(() => window.__clicked));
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

const server = await serve();
const browser = await launch();
try {
  const ours = [], blank = [], few = [], many = [];
  for (let run = 0; run < RUNS; run++) {
    // turns alternate, so that a slow spell of the machine falls on each
    if (run % 2) {
      blank.push(await openBlank(browser));
      ours.push(await openOurs(browser, server.url));
    } else {
      ours.push(await openOurs(browser, server.url));
      blank.push(await openBlank(browser));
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
