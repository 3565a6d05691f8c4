import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, calls, useBrowser, frames, timersDone, PREFERENCES_DELAY_MS, answered } from './support.js';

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
  await frames(page);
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
  // handles show on the selected rectangle (rss1) and on the one under the pointer only
  await page.mouse.move(b.x + 8, b.y + 8);
  const handleOwners = () => page.evaluate(() => [...document.querySelectorAll('.handle')].map((e) => e.closest('.rect').ariaLabel));
  assert.deepEqual(await handleOwners(), [...Array(8).fill('html1'), ...Array(8).fill('rss1')]);
  // onto one of its handles, they stay; off the rectangle, they go
  const nw = await h.locator('[data-handle="nw"]').boundingBox();
  await page.mouse.move(nw.x + nw.width / 2, nw.y + nw.height / 2);
  assert.deepEqual(await handleOwners(), [...Array(8).fill('html1'), ...Array(8).fill('rss1')]);
  await page.mouse.move(b.x - 100, b.y - 100);
  await page.waitForFunction(() => document.querySelectorAll('.handle').length === 8);
  assert.deepEqual(await handleOwners(), Array(8).fill('rss1'));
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
  await timersDone(page, PREFERENCES_DELAY_MS);
  const before = (await saves()).length;
  const sep = await page.getByRole('separator').boundingBox();
  await page.mouse.move(sep.x + 3, sep.y + sep.height / 2);
  await page.mouse.down();
  await page.mouse.move(sep.x - 1000, sep.y + sep.height / 2, { steps: 6 });
  assert.equal(await page.locator('.inspector').evaluate((el) => el.offsetWidth), 560);
  await page.mouse.move(sep.x + 1000, sep.y + sep.height / 2, { steps: 6 });
  await page.mouse.up();
  assert.equal(await page.locator('.inspector').evaluate((el) => el.offsetWidth), 260);
  await timersDone(page, PREFERENCES_DELAY_MS);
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
  await answered(page, 'save_project', 2);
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

// Handle boxes against the rectangle's inner (padding) box, at scale 1 so that a misplaced
// design pixel shows: corners 12 px, 6 px out; edges 10 px thick, 5 px out, 24 px shorter
// than the side but at least 10, centred.
test('resize handles sit around the rectangle, also on a rectangle of the minimum size', async () => {
  const design = { ...spreadDesign, widgets: [widget('w-1', 'html', 100, 100), { ...widget('w-2', 'html', 900, 600), width: 20, height: 20 }], videos: [] };
  const page = await open({ width: 2400, height: 1300 }, { load_project: { design, path: '/shows/Handles.sig' } });
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await page.waitForSelector('.rect[aria-label="html2"]');
  await sizeCanvas(page, 1920, 1080);
  assert.equal(await page.textContent('.zoom'), '100%');
  for (const label of ['html1', 'html2']) {
    const o = await rectOf(page, label).boundingBox();
    await page.mouse.move(o.x + o.width / 2, o.y + o.height / 2);
    const x = o.x + 2, y = o.y + 2, w = o.width - 4, h = o.height - 4;
    const ew = Math.max(10, w - 24), eh = Math.max(10, h - 24);
    const want = {
      nw: [x - 6, y - 6, 12, 12], n: [x + (w - ew) / 2, y - 5, ew, 10], ne: [x + w - 6, y - 6, 12, 12],
      e: [x + w - 5, y + (h - eh) / 2, 10, eh], se: [x + w - 6, y + h - 6, 12, 12],
      s: [x + (w - ew) / 2, y + h - 5, ew, 10], sw: [x - 6, y + h - 6, 12, 12], w: [x - 5, y + (h - eh) / 2, 10, eh],
    };
    const handles = rectOf(page, label).locator('.handle');
    assert.deepEqual(await handles.evaluateAll((els) => els.map((e) => e.dataset.handle)), Object.keys(want));
    for (const [name, box] of Object.entries(want)) {
      const b = await rectOf(page, label).locator(`[data-handle="${name}"]`).boundingBox();
      const got = [b.x, b.y, b.width, b.height];
      assert.ok(got.every((v, i) => Math.abs(v - box[i]) < 0.3), `${label} ${name}: ${got} instead of ${box}`);
      // the handle, not the rectangle beneath it, takes the pointer
      assert.equal(await page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.dataset.handle, [b.x + b.width / 2, b.y + b.height / 2]), name);
    }
  }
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
  await answered(page, 'pick_overlay_image', 2);
  assert.equal(await page.getByRole('button', { name: 'Clear chosen image' }).isDisabled(), true);
  await screenshot(page, 'designer-overlay-section');
  await page.close();
});

// The inspector's field with this caption in the open section.
function inspectorField(page, caption) {
  return page.locator('.inspector .section').getByLabel(caption, { exact: true });
}

const linkOf = (page, label) => rectOf(page, label).locator('.bar.bottom').textContent();

const widget = (id, kind, x, y) => ({ id, kind, x, y, width: 480, height: 270, url: '', previewContent: false,
  suppressPopups: false, autoReload: false, titleFontSize: 'medium', leadFontSize: 'medium', intervalSeconds: 8,
  pictureLocation: 'top', bottomMarginPx: 0 });
// Elements apart from each other, so a press lands on the one meant.
const spreadDesign = {
  id: 'd-spread', name: 'x', targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p',
  background: { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' },
  overlay: { kind: 'image', imagePath: '', htmlUrl: '', x: 720, y: 405, width: 480, height: 270 },
  layoutMode: 'neither',
  widgets: [widget('w-1', 'html', 0, 0), widget('w-2', 'rss', 0, 400), widget('w-3', 'html', 600, 0), widget('w-4', 'rss', 600, 400)],
  videos: [{ id: 'v-1', x: 1200, y: 400, width: 640, height: 360, sourceUrl: '', aspectRatio: 'free', previewContent: false }],
};

// The designer at scale 0.5 holding html1, rss1, html2, rss2 and video1 apart from each other.
async function openSpread() {
  const page = await open({ width: 1600, height: 1000 }, { load_project: { design: spreadDesign, path: '/shows/Spread.sig' } });
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await page.waitForSelector('.rect[aria-label="video1"]');
  await sizeCanvas(page, 960, 900);
  return page;
}

// A real press and release near the top-left corner of a rectangle.
async function pressOn(page, label) {
  const b = await rectOf(page, label).boundingBox();
  await page.mouse.click(b.x + 6, b.y + 6);
}

async function pressStage(page) {
  const s = await page.locator('[data-testid="stage"]').boundingBox();
  await page.mouse.click(s.x + s.width - 4, s.y + 4);
}

function pageErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  return errors;
}

test('an uncommitted field goes to the element it was typed for, whatever is pressed next', async () => {
  const page = await openSpread();
  const errors = pageErrors(page);

  const cases = [
    // [field, typed, what is pressed next, what html1 and html2 then hold]
    ['URL', 'http://127.0.0.1:9/one.html', 'html2', async () => [await linkOf(page, 'html1'), await linkOf(page, 'html2')],
      ['http://127.0.0.1:9/one.html', 'No URL set']],
    ['Width', '300', 'html2', async () => [(await designRect(page, 'html1')).width, (await designRect(page, 'html2')).width], [300, 480]],
    ['URL', 'http://127.0.0.1:9/two.html', 'stage', async () => [await linkOf(page, 'html1'), await linkOf(page, 'html2')],
      ['http://127.0.0.1:9/two.html', 'No URL set']],
    ['Y', '100', 'stage', async () => [(await designRect(page, 'html1')).y, (await designRect(page, 'html2')).y], [100, 0]],
  ];
  for (const [caption, typed, next, read, want] of cases) {
    await pressOn(page, 'html1');
    const f = inspectorField(page, caption);
    await f.click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(typed);
    if (next === 'stage') await pressStage(page);
    else await pressOn(page, next);
    assert.deepEqual(await read(), want, `${caption} then a press on ${next}`);
  }
  // The field shows the element now selected, not what was typed for the other one.
  await pressOn(page, 'html2');
  assert.equal(await inspectorField(page, 'URL').inputValue(), '');
  assert.equal(await inspectorField(page, 'Width').inputValue(), '480');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the fields follow the design: drags, resizes, switches, locks and picture locations', async () => {
  const page = await openSpread();
  const errors = pageErrors(page);
  const fields = async (...captions) => Promise.all(captions.map((c) => inspectorField(page, c).inputValue()));
  const rectFields = () => fields('X', 'Y', 'Width', 'Height');
  const asFields = (r) => [r.x, r.y, r.width, r.height].map(String);

  // Give rss1 a URL of its own so a stale field shows.
  await pressOn(page, 'rss1');
  await inspectorField(page, 'Feed URL').fill('http://127.0.0.1:9/feed.xml');
  await inspectorField(page, 'Feed URL').press('Enter');

  // A drag of the selected widget, then a resize by its south-east handle.
  const b = await rectOf(page, 'rss1').boundingBox();
  await page.mouse.move(b.x + 6, b.y + 6);
  await page.mouse.down();
  await page.mouse.move(b.x + 106, b.y + 56, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await rectFields(), asFields(await designRect(page, 'rss1')));
  assert.deepEqual((await rectFields()).slice(0, 2), ['200', '500']);
  const se = await rectOf(page, 'rss1').locator('[data-handle="se"]').boundingBox();
  await page.mouse.move(se.x + se.width / 2, se.y + se.height / 2);
  await page.mouse.down();
  await page.mouse.move(se.x + se.width / 2 + 20, se.y + se.height / 2 + 10, { steps: 3 });
  await page.mouse.up();
  assert.deepEqual(await rectFields(), ['200', '500', '520', '290']);

  // Another element of the same kind, from the canvas and from the picker.
  await pressOn(page, 'rss2');
  assert.deepEqual(await rectFields(), asFields(await designRect(page, 'rss2')));
  assert.deepEqual(await fields('Feed URL', 'Interval (seconds)', 'Bottom Margin (px)'), ['', '8', '0']);
  await page.selectOption('.target-picker', { label: 'RSS Widget — rss1' });
  assert.deepEqual(await rectFields(), ['200', '500', '520', '290']);
  assert.equal(await inspectorField(page, 'Feed URL').inputValue(), 'http://127.0.0.1:9/feed.xml');

  // A picture location resets the margin, and the field shows it.
  await inspectorField(page, 'Bottom Margin (px)').fill('40');
  await inspectorField(page, 'Bottom Margin (px)').press('Enter');
  await page.getByRole('button', { name: 'Left', exact: true }).click();
  assert.equal(await inspectorField(page, 'Bottom Margin (px)').inputValue(), '-1');
  await page.getByRole('button', { name: 'Top', exact: true }).click();
  assert.equal(await inspectorField(page, 'Bottom Margin (px)').inputValue(), '0');

  // An aspect-ratio lock recomputes the height; the field shows the new one.
  await pressOn(page, 'video1');
  await page.getByRole('button', { name: '4:3', exact: true }).click();
  assert.deepEqual(await fields('Width', 'Height'), ['640', '480']);
  // Typing what a stale field would have shown still commits.
  await pressOn(page, 'html1');
  await inspectorField(page, 'Height').fill('432');
  await inspectorField(page, 'Height').press('Enter');
  assert.equal((await designRect(page, 'html1')).height, 432);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a large opened layout: the picker lists all its widgets, none of the layout before, and follows a press', async () => {
  const layout = (prefix, count) => ({
    ...spreadDesign,
    widgets: Array.from({ length: count }, (_, i) => ({ id: `${prefix}-${i}`, kind: 'html', x: i * 10, y: i * 5, width: 200, height: 100 })),
    videos: [],
  });
  const page = await open({ width: 1600, height: 1000 }, { load_project: { design: layout('a', 60), path: '/shows/A.sig' } });
  const load = async () => {
    await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
    await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  };
  const listed = (prefix) => page.evaluate((prefix) =>
    document.querySelectorAll(`.target-picker option[value^="widget:${prefix}-"]`).length, prefix);
  await load();
  await page.waitForFunction(() => document.querySelectorAll('.target-picker option[value^="widget:"]').length === 60);

  // in the frame that first shows the next layout's rectangles, the last one's options are gone
  await page.evaluate((design) => {
    window.__answers.load_project = { design, path: '/shows/B.sig' };
    window.__staleOptions = null;
    const check = () => {
      if (document.querySelector('.rect[aria-label="html130"]')) {
        window.__staleOptions = document.querySelectorAll('.target-picker option[value^="widget:a-"]').length;
      } else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }, layout('b', 130));
  await load();
  await page.waitForFunction(() => window.__staleOptions !== null);
  assert.equal(await page.evaluate(() => window.__staleOptions), 0);
  await page.waitForFunction(() => document.querySelectorAll('.target-picker option[value^="widget:"]').length === 130);
  assert.equal(await listed('b'), 130);

  // a press on the topmost rectangle selects it in the picker too
  const b = await rectOf(page, 'html130').boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  assert.equal(await page.inputValue('.target-picker'), 'widget:b-129');
  await page.close();
});

test('a file whose widgets repeat an id opens whole: every rectangle, every picker entry, no page error', async () => {
  const at = (x) => ({ id: 'w-same', kind: 'html', x, y: 100, width: 300, height: 200, url: `https://example.test/${x}` });
  const design = { ...spreadDesign, widgets: [at(0), at(400), at(800)], videos: [] };
  const page = await open({ width: 1600, height: 1000 }, { load_project: { design, path: '/shows/Repeated.sig' } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await page.waitForFunction(() => document.querySelectorAll('.target-picker option[value^="widget:"]').length === 3);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.stage .rect')].map((r) => r.ariaLabel)),
    ['html1', 'html2', 'html3']);
  // each is an element of its own: a drag of the second moves it alone
  const b = await rectOf(page, 'html2').boundingBox();
  await page.mouse.move(b.x + 10, b.y + b.height / 2);
  await page.mouse.down();
  await page.mouse.move(b.x + 60, b.y + b.height / 2, { steps: 4 });
  await page.mouse.up();
  const xs = await Promise.all(['html1', 'html2', 'html3'].map(async (l) => (await designRect(page, l)).x));
  assert.equal(xs[0], 0);
  assert.ok(xs[1] > 400, `html2 at ${xs[1]}`);
  assert.equal(xs[2], 800);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Escape and a picker change while a field holds typed text raise no page error', async () => {
  const page = await openSpread();
  const errors = pageErrors(page);

  // Escape clears the selection; the typed text still lands on the widget it was typed for.
  await page.selectOption('.target-picker', { label: 'HTML Widget — html1' });
  await inspectorField(page, 'URL').click();
  await page.keyboard.type('http://127.0.0.1:9/esc.html');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.inspector .section').getAttribute('data-section'), 'project');
  assert.deepEqual(errors, [], 'after Escape');
  assert.equal(await linkOf(page, 'html1'), 'http://127.0.0.1:9/esc.html');

  // The picker changed while a field still has the focus and its typed text: to the other
  // kind (the section is rebuilt) and to the same kind (the fields are reused).
  for (const [from, caption, typed, to, read, want] of [
    ['HTML Widget — html1', 'X', '300', 'RSS Widget — rss1', () => designRect(page, 'html1').then((r) => r.x), 300],
    ['RSS Widget — rss1', 'Interval (seconds)', '30', 'HTML Widget — html2', null, null],
    ['HTML Widget — html2', 'URL', 'http://127.0.0.1:9/pick.html', 'HTML Widget — html1', () => linkOf(page, 'html2'),
      'http://127.0.0.1:9/pick.html'],
  ]) {
    await page.selectOption('.target-picker', { label: from });
    await inspectorField(page, caption).click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(typed);
    await page.selectOption('.target-picker', { label: to });
    assert.deepEqual(errors, [], `${caption} then the picker`);
    if (read) assert.equal(await read(), want, `${caption} then the picker`);
  }
  await page.selectOption('.target-picker', { label: 'RSS Widget — rss1' });
  assert.equal(await inspectorField(page, 'Interval (seconds)').inputValue(), '30');
  assert.deepEqual(errors, []);
  await page.close();
});

test('unsaved changes: Load and New ask in a themed dialog; Escape cancels, Tab and Enter choose, focus comes back', async () => {
  const loaded = { design: { id: 'd-l', name: 'x', widgets: [], videos: [] }, path: '/shows/Lobby.sig' };
  const page = await open({ width: 1280, height: 800 }, { load_settings: { theme: 'deia', mode: 'light' }, load_project: loaded });
  const fileButton = page.locator('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  const dialog = page.getByRole('alertdialog');
  const focused = () => page.evaluate(() => document.activeElement?.textContent.trim());
  await addFromMenu(page, 'Add HTML');

  await fileButton.click();
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await dialog.waitFor();
  assert.equal(await dialog.locator('.question').textContent(), 'Save changes to “New Project”?');
  assert.deepEqual(await dialog.getByRole('button').allTextContents(), ['Save', "Don't Save", 'Cancel']);
  assert.equal(await focused(), 'Save');
  const colours = await page.evaluate(() => {
    const css = getComputedStyle(document.documentElement);
    const probe = document.createElement('div');
    document.body.append(probe);
    const resolve = (v) => ((probe.style.color = v), getComputedStyle(probe).color);
    const card = resolve(css.getPropertyValue('--bg-card'));
    probe.remove();
    return { dialog: getComputedStyle(document.querySelector('[role=alertdialog]')).backgroundColor, card };
  });
  assert.equal(colours.dialog, colours.card);
  await screenshot(page, 'designer-unsaved-dialog');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await focused(), 'File▾');
  assert.equal(await page.locator('.stage .rect').count(), 1);
  assert.equal((await calls(page)).filter((c) => c.cmd === 'load_project').length, 0);

  // Don't Save, chosen with the keyboard, goes on with the load
  await fileButton.click();
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await dialog.waitFor();
  await page.keyboard.press('Tab');
  assert.equal(await focused(), "Don't Save");
  await page.keyboard.press('Enter');
  await page.waitForSelector('text=Loaded Lobby');
  assert.equal(await page.locator('.stage .rect').count(), 0);

  // nothing unsaved: New asks nothing; an edit undone by hand leaves nothing unsaved either
  await addFromMenu(page, 'Add HTML');
  await page.getByRole('button', { name: 'Remove HTML Widget' }).click();
  await page.waitForFunction(() => !document.querySelector('.stage .rect'));
  await fileButton.click();
  await page.getByRole('menuitem', { name: 'New', exact: true }).click();
  await page.waitForSelector('text=Cleared canvas');
  assert.equal(await dialog.count(), 0);
  await page.close();
});
