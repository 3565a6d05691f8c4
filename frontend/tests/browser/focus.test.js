import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harness, installFakeBackend, pngPixels, screenshot, useBrowser } from './support.js';
import { contrast } from '../../src/lib/theme/contrast.js';

// Keyboard focus with the real keys: every drawer and dialog takes the focus when it opens,
// keeps Tab and Shift+Tab inside while it is on top, and gives the focus back when it closes.
const env = useBrowser(harness);

async function open(extra = {}) {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 800 } });
  await installFakeBackend(page, {
    load_settings: { players: [{ id: 'player-1', name: 'Lobby', ip: '', dwsUsername: 'admin' }] },
    app_version: '35.0907', machine_serial: 'SIGN0123', probe_url: false, ...extra,
  });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

// The focused control (into frames of our origin), named as a user would find it, with a
// number of its own (two unlabelled inputs differ), and whether it lies in `panel`.
function focused(page, panel) {
  return page.evaluate((panel) => {
    let doc = document;
    let el = doc.activeElement;
    const inPanel = !!panel && !!document.querySelector(panel)?.contains(el);
    let where = '';
    while (el?.tagName === 'IFRAME' && el.contentDocument) {
      where = 'frame:';
      doc = el.contentDocument;
      el = doc.activeElement;
    }
    if (el === doc.body) return { name: `${where}BODY`, id: 0, inPanel };
    const name = el.getAttribute('aria-label') || el.getAttribute('title') || el.getAttribute('placeholder')
      || el.textContent.trim().slice(0, 30) || el.closest('label')?.textContent.trim() || el.tagName;
    window.__focusCount ??= 0;
    el.__focusId ??= (window.__focusCount += 1);
    return { name: where + name, id: el.__focusId, inPanel };
  }, panel);
}

// Presses `key` `times` times; every focus must stay in `panel`. The controls in order.
async function walk(page, panel, key, times) {
  const seen = [];
  for (let i = 0; i < times; i += 1) {
    await page.keyboard.press(key);
    const f = await focused(page, panel);
    assert.ok(f.inPanel, `${key} #${i + 1} left ${panel} for "${f.name}"`);
    seen.push(f);
  }
  return seen;
}
const names = (seen) => seen.map((f) => f.name);

// A ring of `n` controls pressed through 2n times repeats itself: it wraps, inside.
function assertCycle(seen, n) {
  const ids = seen.map((f) => f.id);
  const shown = names(seen).join(' → ');
  assert.deepEqual(ids.slice(n), ids.slice(0, ids.length - n), `wraps after ${n}: ${shown}`);
  assert.equal(new Set(ids).size, n, `${n} controls: ${shown}`);
}

const at = async (page, panel) => {
  const { name, inPanel } = await focused(page, panel);
  return { name, inPanel };
};

test('Players: focus goes in, Tab and Shift+Tab stay in and wrap, Escape gives it back to the button', async () => {
  const page = await open();
  const button = page.locator('#designer-toolbar').getByRole('button', { name: 'Players' });
  await button.focus();
  await page.keyboard.press('Enter');
  const panel = 'aside.drawer';
  await page.locator(panel).waitFor();
  assert.deepEqual(await at(page, panel), { name: 'Close', inPanel: true });

  // close, the card's toggle and upload buttons, its five fields (the switch included),
  // Save, Delete and "+ Add Player"
  const forward = await walk(page, panel, 'Tab', 22);
  assertCycle(forward, 11);
  const backward = await walk(page, panel, 'Shift+Tab', 11);
  assert.deepEqual(backward.map((f) => f.id), [...forward.slice(0, 11)].reverse().slice(1).concat(forward[10]).map((f) => f.id));
  await screenshot(page, 'focus-players');

  await page.keyboard.press('Escape');
  await page.locator(panel).waitFor({ state: 'detached' });
  assert.ok(await button.evaluate((el) => el === document.activeElement), 'the Players button has the focus again');
  await page.close();
});

test('About from the menu, Credits above it: each keeps the focus while on top and hands it back down', async () => {
  const page = await open();
  const menu = page.getByRole('button', { name: 'Menu' });
  await menu.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitem', { name: 'About' }).focus();
  await page.keyboard.press('Enter');
  const about = '[role="dialog"][aria-label="About"]';
  await page.locator(about).waitFor();
  assert.deepEqual(await at(page, about), { name: 'Close', inPanel: true });
  // close, the maker's logo, the copyright, Credits, EULA
  assertCycle(await walk(page, about, 'Tab', 10), 5);

  while ((await focused(page, about)).name !== 'Credits') await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  const licenses = '[role="dialog"][aria-label="Third-Party Licenses"]';
  await page.locator(licenses).waitFor();
  assert.deepEqual(await at(page, licenses), { name: 'Close', inPanel: true });
  assertCycle(await walk(page, licenses, 'Shift+Tab', 2), 1);

  await page.keyboard.press('Enter'); // its close button
  await page.locator(licenses).waitFor({ state: 'detached' });
  assert.deepEqual(await at(page, about), { name: 'Credits', inPanel: true });

  // The menu entry is gone with its menu: the focus returns to the menu's button.
  await page.keyboard.press('Escape');
  await page.locator(about).waitFor({ state: 'detached' });
  assert.ok(await menu.evaluate((el) => el === document.activeElement), 'the Menu button has the focus again');

  // Escape on the licences closes both; the focus ends at the menu's button all the same.
  await page.keyboard.press('Enter');
  await page.getByRole('menuitem', { name: 'About' }).click();
  await page.locator(about).getByRole('button', { name: 'Credits' }).click();
  await page.locator(licenses).waitFor();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelectorAll('[role="dialog"]').length === 0);
  assert.ok(await menu.evaluate((el) => el === document.activeElement), 'the Menu button has the focus after both closed');
  await page.close();
});

test('Feedback: the form\'s controls in a ring, Shift+Tab from the first reaches Send', async () => {
  const page = await open();
  await page.evaluate(() => window.__page.DrawerFlags.feedback.show());
  const panel = '[role="dialog"][aria-label="Feedback"]';
  await page.locator(panel).waitFor();
  assert.deepEqual(await at(page, panel), { name: 'Close', inPanel: true });
  // close, four fields, seven formatting buttons, the editor, Clear, Send
  const ring = await walk(page, panel, 'Tab', 30);
  assertCycle(ring, 15);
  assert.equal(ring.at(-1).name, 'Close');
  assert.deepEqual(names(await walk(page, panel, 'Shift+Tab', 1)), ['Send']);
  await page.close();
});

test('Manual: Tab enters the frame and leaves it at its ends inside the dialog; Escape in the frame closes', async () => {
  const page = await open();
  const menu = page.getByRole('button', { name: 'Menu' });
  await menu.click();
  await page.getByRole('menuitem', { name: 'User Manual' }).click();
  const panel = '[role="dialog"][aria-label="User Manual"]';
  const frame = await (await page.waitForSelector(`${panel} iframe`)).contentFrame();
  await frame.waitForSelector('nav a');
  assert.deepEqual(await at(page, panel), { name: 'Close', inPanel: true });
  const links = await frame.evaluate(() => [...document.querySelectorAll('a[href]')].map((a) => a.textContent.trim().slice(0, 30)));

  // Shift+Tab from the close button goes to the manual's last link, Tab from there back.
  assert.deepEqual(names(await walk(page, panel, 'Shift+Tab', 1)), [`frame:${links.at(-1)}`]);
  assert.deepEqual(names(await walk(page, panel, 'Tab', 2)), ['Close', `frame:${links[0]}`]);
  assert.deepEqual(names(await walk(page, panel, 'Shift+Tab', 1)), ['Close']);

  await page.keyboard.press('Tab');
  assert.equal((await focused(page, panel)).name, `frame:${links[0]}`);
  await page.keyboard.press('Escape');
  await page.locator(panel).waitFor({ state: 'detached' });
  assert.ok(await menu.evaluate((el) => el === document.activeElement), 'the Menu button has the focus again');
  await page.close();
});

test('News offline: its one control keeps the focus', async () => {
  const page = await open();
  await page.evaluate(() => window.__page.DrawerFlags.news.show());
  const news = '[role="dialog"][aria-label="News"]';
  await page.locator(news).getByText('No Internet connection.').waitFor();
  assertCycle(await walk(page, news, 'Tab', 3), 1);
  await page.keyboard.press('Escape');
  await page.locator(news).waitFor({ state: 'detached' });
  await page.close();
});

// Per side of `box` (page pixels): the longest run of pixels, across the middle of that
// side from 3 outside to 6 inside, that differ by 3:1 or more between two screenshots.
function ringRuns(before, after, box) {
  const ratio = (a, b) => contrast(a.map((v) => v / 255), b.map((v) => v / 255));
  const cx = Math.round(box.x + box.width / 2);
  const cy = Math.round(box.y + box.height / 2);
  const l = Math.round(box.x);
  const t = Math.round(box.y);
  const r = Math.round(box.x + box.width) - 1;
  const b = Math.round(box.y + box.height) - 1;
  const span = [...Array(10).keys()].map((i) => i - 3);
  const lines = {
    left: span.map((d) => [l + d, cy]), right: span.map((d) => [r - d, cy]),
    top: span.map((d) => [cx, t + d]), bottom: span.map((d) => [cx, b - d]),
  };
  return Object.fromEntries(Object.entries(lines).map(([side, points]) => {
    let best = 0;
    let run = 0;
    for (const [x, y] of points) {
      run = ratio(before.at(x, y), after.at(x, y)) >= 3 ? run + 1 : 0;
      best = Math.max(best, run);
    }
    return [side, best];
  }));
}

test('Players: the focus rings of a card\'s title and Upload buttons show on all four sides', async () => {
  const page = await open();
  await page.locator('#designer-toolbar').getByRole('button', { name: 'Players' }).click();
  const panel = 'aside.drawer';
  await page.locator(panel).waitFor();
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  const shot = async () => pngPixels(await page.screenshot());
  const before = await shot();
  for (const [name, selector] of [['title', '.player-row .toggle-btn'], ['Upload', '.player-row .upload-icon-btn']]) {
    await page.keyboard.press('Tab');
    const button = page.locator(selector);
    assert.ok(await button.evaluate((el) => el === document.activeElement && el.matches(':focus-visible')), name);
    const runs = ringRuns(before, await shot(), await button.boundingBox());
    assert.ok(Object.values(runs).every((n) => n >= 2), `${name}: ${JSON.stringify(runs)}`);
  }
  await screenshot(page, 'focus-player-card');
  await page.close();
});

test('File and Add chosen with the keys: the focus goes to what the entry made, else back to the menu\'s button', async () => {
  const page = await open();
  const file = page.getByRole('button', { name: 'File' });
  const add = page.getByRole('button', { name: 'Add' });
  const active = () => page.evaluate(() => {
    const el = document.activeElement;
    return el.getAttribute('aria-label') ?? el.textContent.trim();
  });
  // Tab into the open menu as far as `entry`, then Enter.
  const choose = async (trigger, entry) => {
    await trigger.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('menu').waitFor();
    // no tooltip of the button over its own open menu
    assert.equal(await trigger.getAttribute('title'), null);
    while (await active() !== entry) await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.getByRole('menu').waitFor({ state: 'detached' });
  };

  for (const [entry, made] of [['Add RSS', 'rss1'], ['Add HTML', 'html1'], ['Add Video', 'video1'], ['Overlay', 'Overlay']]) {
    await choose(add, entry);
    assert.equal(await active(), made, entry);
    assert.ok(await page.evaluate(() => document.activeElement.matches('.stage .rect:focus-visible')), `${entry}: the ring shows`);
  }
  // the next Tab goes on from there, not from the top of the page
  await page.keyboard.press('Tab');
  assert.notEqual(await active(), 'Players');

  await choose(add, 'Background'); // no rectangle: its section opens in the inspector
  assert.ok(await add.evaluate((el) => el === document.activeElement), 'Background: back to Add');
  await choose(file, 'New');
  // the unsaved changes are asked about first; answered with the keys, the focus comes back
  const ask = page.getByRole('alertdialog');
  await ask.waitFor();
  while (await active() !== "Don't Save") await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await ask.waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.activeElement?.getAttribute('title') === 'File');
  assert.ok(await file.evaluate((el) => el === document.activeElement), 'New: back to File');
  assert.equal(await file.getAttribute('title'), 'File', 'the tooltip is back once the menu is closed');
  await page.close();
});
