import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, calls, useBrowser } from './support.js';

const env = useBrowser();

const answers = {
  load_settings: {},
  load_resolutions: [{ width: 1920, height: 1080 }, { width: 3840, height: 2160 }],
  load_frequencies: ['25p', '30p', '50p', '60p'],
  load_max_video_player: 2,
};

async function open(viewport = { width: 1280, height: 800 }, extra = {}) {
  const page = await env.browser.newPage({ viewport });
  await installFakeBackend(page, { ...answers, ...extra });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

async function addFromMenu(page, entry) {
  await page.click('#designer-toolbar .popover:nth-of-type(2) .tbtn');
  await page.getByRole('menuitem', { name: entry }).click();
}

// Sets the canvas area's content box so the scale is known.
async function sizeCanvas(page, w, h) {
  await page.evaluate(([w, h]) => {
    const a = document.querySelector('.canvas-area');
    a.style.flex = 'none';
    a.style.width = `${w + 48}px`;
    a.style.height = `${h + 48}px`;
  }, [w, h]);
  await page.waitForTimeout(100);
}

function rectOf(page, label) {
  return page.getByRole('button', { name: label, exact: true });
}

async function designRect(page, label) {
  const box = await rectOf(page, label).evaluate((el) => ({
    x: parseFloat(el.style.left), y: parseFloat(el.style.top), width: parseFloat(el.style.width), height: parseFloat(el.style.height),
  }));
  return box;
}

test('add elements, move with the edge clamp at 50 %, resize with handles and locks', async () => {
  const page = await open({ width: 1600, height: 1000 });
  await sizeCanvas(page, 960, 900);
  await addFromMenu(page, 'Add HTML');
  await addFromMenu(page, 'Add RSS');
  assert.equal(await page.textContent('.zoom'), '50%');
  assert.deepEqual(await page.evaluate(() => {
    const f = document.querySelector('.frame');
    return [f.offsetWidth, f.offsetHeight];
  }), [960, 540]);

  // move html1 by 100 screen px right = 200 design px; then far right stops at the edge
  const h = rectOf(page, 'html1');
  const b = await h.boundingBox();
  // rss1 lies 24 design px further in, so press within html1's own corner
  await page.mouse.move(b.x + 8, b.y + 8);
  await page.mouse.down();
  await page.mouse.move(b.x + 108, b.y + 8, { steps: 5 });
  await page.mouse.up();
  assert.deepEqual(await designRect(page, 'html1'), { x: 920, y: 405, width: 480, height: 270 });
  await page.mouse.move(b.x + 108, b.y + 8);
  await page.mouse.down();
  await page.mouse.move(b.x + 2000, b.y + 8, { steps: 5 });
  await page.mouse.up();
  assert.equal((await designRect(page, 'html1')).x, 1440);

  // east handle of the RSS widget stops at the canvas edge
  const rss = rectOf(page, 'rss1');
  await rss.click({ position: { x: 30, y: 30 } });
  const e = await rss.locator('[data-handle="e"]').boundingBox();
  await page.mouse.move(e.x + e.width / 2, e.y + e.height / 2);
  await page.mouse.down();
  await page.mouse.move(e.x + 3000, e.y + e.height / 2, { steps: 4 });
  await page.mouse.up();
  const r = await designRect(page, 'rss1');
  assert.equal(r.x + r.width, 1920);

  await addFromMenu(page, 'Add Video');
  await screenshot(page, 'designer-three-elements');

  // 16:9 lock: the south handle drives the width
  await rectOf(page, 'video1').click({ position: { x: 30, y: 30 } });
  await page.getByRole('button', { name: '16:9' }).click();
  const before = await designRect(page, 'video1');
  assert.deepEqual([before.width, before.height], [768, 432]);
  const s = await rectOf(page, 'video1').locator('[data-handle="s"]').boundingBox();
  await page.mouse.move(s.x + s.width / 2, s.y + s.height / 2);
  await page.mouse.down();
  await page.mouse.move(s.x + s.width / 2, s.y + s.height / 2 + 54, { steps: 3 });
  await page.mouse.up();
  const after = await designRect(page, 'video1');
  assert.deepEqual([after.width, after.height], [960, 540]);

  // north-east keeps the bottom edge
  const bottom = after.y + after.height;
  const ne = await rectOf(page, 'video1').locator('[data-handle="ne"]').boundingBox();
  await page.mouse.move(ne.x + ne.width / 2, ne.y + ne.height / 2);
  await page.mouse.down();
  await page.mouse.move(ne.x - 40, ne.y + ne.height / 2, { steps: 3 });
  await page.mouse.up();
  const shrunk = await designRect(page, 'video1');
  assert.equal(shrunk.y + shrunk.height, bottom);
  assert.ok(shrunk.width < after.width);
  await screenshot(page, 'designer-after-drags');

  // a press on the stage clears the selection; so does Escape
  assert.equal(await rectOf(page, 'video1').getAttribute('aria-pressed'), 'true');
  const stage = await page.locator('[data-testid="stage"]').boundingBox();
  await page.mouse.click(stage.x + 5, stage.y + 5);
  assert.equal(await page.locator('.rect[aria-pressed="true"]').count(), 0);
  await page.selectOption('.target-picker', { label: 'HTML Widget — html1' });
  await page.locator('.inspector input[type="number"]').first().focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.rect[aria-pressed="true"]').count(), 0);
  await page.close();
});

test('inspector: commit on change, orientation swap, splitter range and its one save', async () => {
  const page = await open();
  await addFromMenu(page, 'Add HTML');
  const [x, , width] = await page.locator('.inspector input[type="number"]').all();
  await width.fill('5');
  await width.press('Enter');
  assert.equal(await width.inputValue(), '20');
  await x.fill('100.6');
  assert.equal((await designRect(page, 'html1')).x, 720, 'nothing is committed while typing');
  await x.press('Tab');
  assert.equal((await designRect(page, 'html1')).x, 101);
  await x.fill('99999');
  await x.press('Enter');
  assert.equal(await x.inputValue(), '1900');

  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: /Vertical\s*flip 270°/ }).click();
  const design = await page.evaluate(() => window.__calls.length);
  assert.ok(design > 0);
  assert.equal(await page.locator('.inspector select').nth(1).inputValue(), '1920x1080');
  const portrait = await page.evaluate(() => document.querySelector('[data-testid="stage"]').style.width);
  assert.equal(portrait, '1080px');
  await screenshot(page, 'designer-portrait');

  const saves = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings));
  await page.waitForTimeout(500);
  const before = (await saves()).length;
  const sep = await page.getByRole('separator').boundingBox();
  await page.mouse.move(sep.x + 3, sep.y + sep.height / 2);
  await page.mouse.down();
  await page.mouse.move(sep.x - 1000, sep.y + sep.height / 2, { steps: 6 });
  assert.equal(await page.locator('.inspector').evaluate((el) => el.offsetWidth), 560);
  await page.mouse.move(sep.x + 1000, sep.y + sep.height / 2, { steps: 6 });
  await page.mouse.up();
  assert.equal(await page.locator('.inspector').evaluate((el) => el.offsetWidth), 260);
  await page.waitForTimeout(600);
  const after = await saves();
  const prefSaves = after.slice(before).filter((s) => s.inspectorWidth === 260);
  assert.equal(prefSaves.length, 1);
  await page.close();
});

test('File menu: save as, save, load, cancel and failure toasts', async () => {
  const loaded = {
    design: { id: 'd-x', name: 'x', targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p',
      background: { kind: 'color', color: '#112233', imagePath: '', mode: 3, htmlUrl: '' },
      overlay: { kind: 'image', imagePath: '', htmlUrl: '', x: 720, y: 405, width: 480, height: 270 },
      layoutMode: 'background', widgets: [], videos: [] },
    path: '/shows/Lobby.final.sig',
  };
  const page = await open({ width: 1280, height: 800 }, {
    save_project: '/shows/Foyer.sig', save_project_to: null, load_project: loaded,
    load_project_from: { err: 'read /shows/Lobby.final.sig: No such file or directory (os error 2)' },
  });
  const fileButton = page.locator('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  const file = async (entry) => {
    if ((await fileButton.getAttribute('aria-expanded')) !== 'true') await fileButton.click();
    return page.getByRole('menuitem', { name: entry, exact: true });
  };
  assert.equal(await (await file('Save')).isDisabled(), true);
  await (await file('Save As')).click();
  await page.waitForSelector('text=Saved /shows/Foyer.sig');
  assert.equal(await page.textContent('.project-name'), 'Foyer');
  await (await file('Save')).click();
  const made = await calls(page);
  const saveTo = made.find((c) => c.cmd === 'save_project_to');
  assert.equal(saveTo.args.path, '/shows/Foyer.sig');
  assert.deepEqual(Object.keys(saveTo.args.design), ['id', 'name', 'targetWidth', 'targetHeight', 'rotationDirection', 'frameRate',
    'background', 'overlay', 'layoutMode', 'widgets', 'videos']);

  await (await file('Load')).click();
  await page.waitForSelector('text=Loaded Lobby.final');
  assert.equal(await page.textContent('.project-name'), 'Lobby.final');
  await (await file('Load Lobby.final')).click();
  await page.waitForSelector('text=Load failed: read /shows/Lobby.final.sig: No such file or directory (os error 2)');
  assert.equal(await page.textContent('.project-name'), 'Lobby.final');
  await screenshot(page, 'designer-load-failed');

  await page.evaluate(() => (window.__answers.save_project = null));
  await (await file('New')).click();
  await (await file('Save As')).click();
  await page.waitForTimeout(200);
  assert.equal(await page.textContent('.project-name'), 'New Project');
  assert.equal(await (await file('Save')).isDisabled(), true);
  await page.close();
});

test('dragging stays smooth with a hundred elements', async () => {
  const page = await open({ width: 1600, height: 1000 });
  for (let i = 0; i < 100; i++) await addFromMenu(page, i % 2 ? 'Add RSS' : 'Add HTML');
  const h = rectOf(page, 'html1');
  const b = await h.boundingBox();
  await page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (window.__frames.length < 400) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.mouse.move(b.x + 10, b.y + 40);
  await page.mouse.down();
  for (let i = 0; i < 60; i++) await page.mouse.move(b.x + 10 + i * 4, b.y + 40 + i * 2);
  await page.mouse.up();
  const frames = await page.evaluate(() => window.__frames.slice(1));
  frames.sort((a, b) => a - b);
  const p95 = frames[Math.floor(frames.length * 0.95)];
  console.log(`# frame time with 100 elements while dragging: median ${frames[frames.length >> 1].toFixed(1)} ms, p95 ${p95.toFixed(1)} ms`);
  await screenshot(page, 'designer-hundred');
  await page.close();
});

test('image pickers: a chosen file previews through the asset scheme, a refusal toasts, a cancel changes nothing', async () => {
  const page = await open({ width: 1280, height: 800 }, {
    pick_background_image: '/data/backgrounds/background-1.png',
    pick_overlay_image: { err: 'unsupported image file type (expected .png)' },
  });
  await addFromMenu(page, 'Background');
  await page.getByRole('button', { name: 'Image', exact: true }).click();
  await page.getByRole('button', { name: 'Choose Image…' }).click();
  const preview = page.locator('img.bg-preview');
  await preview.waitFor({ state: 'attached' });
  assert.equal(await preview.getAttribute('src'), 'zr-asset://localhost/' + encodeURIComponent('/data/backgrounds/background-1.png'));
  assert.equal(await preview.getAttribute('alt'), 'Background preview');
  await page.getByRole('button', { name: 'Clear chosen image' }).click();
  assert.equal(await preview.count(), 0);

  await addFromMenu(page, 'Overlay');
  await page.getByRole('button', { name: 'Choose Image…' }).click();
  await page.getByText('Could not open file picker: unsupported image file type (expected .png)').waitFor();
  await page.evaluate(() => (window.__answers.pick_overlay_image = null));
  await page.getByRole('button', { name: 'Choose Image…' }).click();
  await page.waitForTimeout(200);
  assert.equal(await page.getByRole('button', { name: 'Clear chosen image' }).isDisabled(), true);
  await screenshot(page, 'designer-overlay-section');
  await page.close();
});
