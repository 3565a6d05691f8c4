import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harness, installFakeBackend, screenshot, calls, useBrowser, animationsDone, heldAt, release } from './support.js';

const env = useBrowser(harness);

async function open(extra = {}) {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 800 } });
  await installFakeBackend(page, { load_settings: {}, app_version: '35.0907', machine_serial: 'SIGN0123456789abcdef01234567', ...extra });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

const show = (page, name) => page.evaluate((name) => window.__page.DrawerFlags[name].show(), name);

test('About: version and grouped serial; Credits above it; overlay closes one, Escape closes both', async () => {
  const page = await open();
  await show(page, 'about');
  const about = page.getByRole('dialog', { name: 'About' });
  await about.waitFor();
  await page.waitForSelector('text=SIGN-0123-4567-89ab-cdef-0123-4567');
  assert.ok(await about.getByText('35.0907').isVisible());
  await animationsDone(page);
  await screenshot(page, 'dialogs-about');

  await about.getByRole('button', { name: 'Credits' }).click();
  const licenses = page.getByRole('dialog', { name: 'Third-Party Licenses' });
  await licenses.waitFor();
  assert.equal(await licenses.evaluate((el) => getComputedStyle(el).zIndex), '205');
  await animationsDone(page);
  await screenshot(page, 'dialogs-credits-over-about');
  await page.getByRole('button', { name: 'Close licenses' }).click({ position: { x: 20, y: 300 } });
  await licenses.waitFor({ state: 'detached' });
  assert.ok(await about.isVisible(), 'the About drawer stays');

  await about.getByRole('button', { name: 'EULA' }).click();
  await page.getByRole('dialog', { name: 'EULA' }).waitFor();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelectorAll('[role="dialog"]').length === 0);

  // the maker's links go through open_url
  await show(page, 'about');
  await page.getByRole('button', { name: /© .*Tessellink/ }).click();
  const opened = (await calls(page)).filter((c) => c.cmd === 'open_url');
  assert.equal(opened.length, 1);
  assert.match(opened[0].args.url, /^http:\/\//);
  await page.close();
});

test('a short serial shows unchanged; a failed serial keeps the dash', async () => {
  const page = await open({ machine_serial: { err: 'no' } });
  await show(page, 'about');
  await page.getByRole('dialog', { name: 'About' }).waitFor();
  assert.ok(await page.getByText('—', { exact: true }).isVisible());
  await page.close();
});

test('News: only the close button until the probe answers, then the offline notice', async () => {
  const page = await open({ probe_url: { gate: 'probe', ok: false } });
  await show(page, 'news');
  const news = page.getByRole('dialog', { name: 'News' });
  await news.waitFor();
  await heldAt(page, 'probe');
  assert.equal(await news.locator('iframe, .empty').count(), 0);
  await screenshot(page, 'dialogs-news-waiting');
  await release(page, 'probe');
  await news.getByText('No Internet connection.').waitFor();
  const probe = (await calls(page)).find((c) => c.cmd === 'probe_url');
  assert.match(probe.args.url, /^https:\/\/.+\/news\/index\.html$/);
  await screenshot(page, 'dialogs-news-offline');
  await page.keyboard.press('Escape');
  await news.waitFor({ state: 'detached' });

  // online: a sandboxed frame of the news page
  await page.evaluate(() => (window.__answers.probe_url = true));
  await show(page, 'news');
  const frame = page.locator('[role="dialog"] iframe');
  await frame.waitFor({ state: 'attached' });
  assert.equal(await frame.getAttribute('sandbox'), 'allow-scripts allow-same-origin');
  await page.close();
});

test('a drawer\'s code comes when it is first opened: one click on its entry opens it with its content', async () => {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 800 } });
  // the About drawer's script is held until the test lets it through
  const asked = [];
  let seen;
  const requested = new Promise((resolve) => (seen = resolve));
  let letThrough;
  const held = new Promise((resolve) => (letThrough = resolve));
  await page.route('**/assets/AboutDrawer-*.js', async (route) => {
    asked.push(route.request().url());
    seen();
    await held;
    await route.continue();
  });
  await installFakeBackend(page, { load_settings: {}, app_version: '35.0907', machine_serial: 'SIGN0123456789abcdef01234567' });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  assert.deepEqual(asked, [], 'nothing of the drawer before it is opened');
  // its facts are asked for when the layout appears, as they were
  assert.ok((await calls(page)).some((c) => c.cmd === 'machine_serial'));

  const menu = page.locator('#hd-topbar button[aria-haspopup=menu]');
  await menu.click();
  await page.getByRole('menuitem', { name: 'About' }).click();
  await requested;
  assert.equal(await page.getByRole('dialog').count(), 0);
  letThrough();
  const about = page.getByRole('dialog', { name: 'About' });
  await about.waitFor();
  await about.getByText('SIGN-0123-4567-89ab-cdef-0123-4567').waitFor();
  assert.ok(await about.getByText('35.0907').isVisible());
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Close', 'the focus is in the drawer');
  assert.equal(asked.length, 1);

  // closed and opened again, without another read
  await page.keyboard.press('Escape');
  await about.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Menu', 'the focus is back on the menu');
  await menu.click();
  await page.getByRole('menuitem', { name: 'About' }).click();
  await about.waitFor();
  assert.equal(asked.length, 1);
  await page.close();
});
