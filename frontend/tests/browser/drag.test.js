import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, harness, useBrowser, frames, timersDone } from './support.js';

const env = useBrowser(harness);

const COUNT = 200;
const widget = (i, x, y) => ({
  id: `w-${i}`, kind: i % 2 ? 'rss' : 'html', x, y, width: 400, height: 260, url: `https://news.example.test/${i}`,
  previewContent: false, suppressPopups: false, autoReload: false, titleFontSize: 'medium', leadFontSize: 'medium',
  intervalSeconds: 8, pictureLocation: 'top', bottomMarginPx: 0,
});
// html1 alone at the bottom right, the others piled up to the left of it
const design = {
  id: 'd-drag', name: 'Drag', targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p',
  background: { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' },
  overlay: { kind: 'image', imagePath: '', htmlUrl: '', x: 720, y: 405, width: 480, height: 270 },
  layoutMode: 'neither',
  widgets: [widget(0, 1500, 800), ...Array.from({ length: COUNT - 1 }, (_, i) => widget(i + 1, (i * 37) % 1000, (i * 53) % 500))],
  videos: [],
};

const draftOf = (call) => JSON.parse(call.args.text);

test('a drag among many rectangles reaches the design at most once a frame, the draft sees it, and it ends where the pointer let go', async () => {
  const page = await env.browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await installFakeBackend(page, {
    load_settings: {}, load_resolutions: [{ width: 1920, height: 1080 }], load_frequencies: ['60p'], load_max_video_player: 2,
    load_project: { design, path: '/shows/Drag.sig' }, load_draft: null, save_draft: null, save_settings: null,
  });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await page.waitForFunction((n) => document.querySelectorAll('.stage .rect').length === n, COUNT);
  // the load's own settings write and draft are behind us
  await timersDone(page, 400);

  // Every store operation of the drag, with the frame it ran in and whether the press was over.
  await page.evaluate(() => {
    const store = window.__page.designStore;
    const update = store.updateWidget.bind(store);
    window.__commits = [];
    let releasing = false;
    addEventListener('pointerup', () => (releasing = true), true);
    addEventListener('pointerup', () => (releasing = false));
    store.updateWidget = (id, change) => {
      window.__commits.push({ id, ...change, frame: document.timeline.currentTime, releasing });
      return update(id, change);
    };
    window.__other = document.querySelector('.stage .rect[aria-label="rss50"]');
  });
  const html1 = page.locator('.stage .rect[aria-label="html1"]');
  // the stage's transform is matrix(scale, 0, 0, scale, 0, 0)
  const scale = await page.evaluate(() => parseFloat(getComputedStyle(document.querySelector('.stage')).transform.split('(')[1]));
  const box = await html1.boundingBox();
  const from = { x: box.x + 20, y: box.y + box.height / 2 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 20; i++) await page.mouse.move(from.x - i * 6, from.y - i * 3);

  // Moves that come faster than frames (as the window's platform delivers them) make one
  // store operation, with the last position, in the next frame.
  const burst = await page.evaluate(async ({ x, y }) => {
    const rect = document.querySelector('.stage .rect[aria-label="html1"]');
    const before = window.__commits.length;
    for (let i = 1; i <= 5; i++) {
      rect.dispatchEvent(new PointerEvent('pointermove', { clientX: x - i * 4, clientY: y, pointerId: 1, bubbles: true }));
    }
    const atOnce = window.__commits.length - before;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { atOnce, next: window.__commits.slice(before) };
  }, { x: from.x - 120, y: from.y - 60 });
  assert.equal(burst.atOnce, 0);
  assert.equal(burst.next.length, 1);

  // While the button is still down the design has the move: unsaved, and a draft holds it.
  const during = await page.evaluate(() => {
    const s = window.__page.designStore;
    return { unsaved: s.hasUnsavedChanges(), x: s.design.widgets[0].x, y: s.design.widgets[0].y };
  });
  assert.equal(during.unsaved, true);
  assert.deepEqual([during.x, during.y], [burst.next[0].x, burst.next[0].y]);
  await page.waitForFunction(({ x, y }) => window.__calls.some((c) => c.cmd === 'save_draft' && (() => {
    const d = JSON.parse(c.args.text);
    return d.unsaved === true && d.design.widgets[0].x === x && d.design.widgets[0].y === y;
  })()), during);

  const to = { x: from.x - 200, y: from.y - 100 };
  await page.mouse.move(to.x, to.y);
  const released = await page.evaluate(() => performance.now());
  await page.mouse.up();
  await frames(page);

  const end = await page.evaluate(() => {
    const s = window.__page.designStore;
    const rect = document.querySelector('.stage .rect[aria-label="html1"]');
    const fields = [...document.querySelectorAll('.inspector input[type="number"]')].slice(0, 2).map((e) => Number(e.value));
    return {
      stored: { x: s.design.widgets[0].x, y: s.design.widgets[0].y },
      shown: { x: parseFloat(rect.style.left), y: parseFloat(rect.style.top) },
      fields,
      commits: window.__commits,
      otherKept: window.__other.isConnected,
    };
  });
  const expected = { x: Math.round(1500 + (to.x - from.x) / scale), y: Math.round(800 + (to.y - from.y) / scale) };
  assert.deepEqual(end.stored, expected);
  assert.deepEqual(end.shown, expected);
  assert.deepEqual(end.fields, [expected.x, expected.y]);
  assert.equal(end.otherKept, true);
  // one store operation a frame at most while the pointer moves; the release may add its own
  const moving = end.commits.filter((c) => !c.releasing);
  assert.ok(moving.length > 10);
  assert.equal(new Set(moving.map((c) => c.frame)).size, moving.length);
  assert.ok(end.commits.every((c) => c.id === 'w-0'));

  // the last project path is saved once the drag is over, and the draft ends with the move
  await timersDone(page, 400);
  const made = await page.evaluate(() => window.__calls.map(({ cmd, args, t }) => ({ cmd, args, t })));
  const settings = made.filter((c) => c.cmd === 'save_settings');
  assert.ok(settings.at(-1).t > released);
  assert.equal(settings.at(-1).args.settings.projectFilePath, '/shows/Drag.sig');
  const last = draftOf(made.filter((c) => c.cmd === 'save_draft').at(-1));
  assert.deepEqual([last.design.widgets[0].x, last.design.widgets[0].y], [expected.x, expected.y]);
  assert.equal(last.unsaved, true);
  await page.close();
});
