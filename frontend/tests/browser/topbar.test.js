import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harness, installFakeBackend, screenshot, calls, useBrowser, answered, timersDone, PREFERENCES_DELAY_MS, heldAt, release } from './support.js';
import { textTokens } from '../../src/lib/theme/palettes.js';
import { parseOklch } from '../../src/lib/theme/themes.js';

const env = useBrowser(harness);

const upToDate = { available: false, current: '35.0907', latest: '35.0907', url: 'https://updates.invalid/setup.exe', sha256: '' };
const offered = { available: true, current: '35.0907', latest: '35.1001', url: 'https://updates.invalid/setup-35.1001.exe', sha256: 'c0ffee' };

const base = {
  load_settings: { theme: 'illetes', mode: 'dark', language: 'en' },
  load_resolutions: [{ width: 1920, height: 1080 }],
  load_frequencies: ['60p'],
  load_max_video_player: 2,
  app_version: '35.1001',
};

async function open(extra = {}, viewport = { width: 1280, height: 800 }) {
  const page = await env.browser.newPage({ viewport });
  const warnings = [];
  page.on('console', (m) => m.type() === 'warning' && warnings.push(m.text()));
  await installFakeBackend(page, { ...base, ...extra });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#hd-topbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return { page, warnings };
}

const notice = (page) => page.locator('.bottombar .left').textContent().then((s) => s.trim());
const commandsOf = async (page) => (await calls(page)).map((c) => c.cmd);
const toastTexts = (page) => page.locator('.toast').allTextContents();
const setAnswer = (page, cmd, value) => page.evaluate(([cmd, value]) => (window.__answers[cmd] = value), [cmd, value]);

test('silent check at start, then an interactive check that finds nothing new', async () => {
  const { page } = await open({ check_update: upToDate });
  const cmds = await commandsOf(page);
  // the silent check is the last step of the start-up, after the players were loaded
  assert.equal(cmds.filter((c) => c === 'check_update').length, 1);
  assert.ok(cmds.indexOf('check_update') > cmds.indexOf('load_max_video_player'));
  assert.equal(await notice(page), 'Check for Update');
  assert.deepEqual(await toastTexts(page), []);
  assert.equal(await page.textContent('.bottombar .version'), 'v35.1001');
  const year = new Date().getFullYear();
  assert.match(await page.textContent('.bottombar .right'), new RegExp(`Lumatrope Zirerir\\s*© Tessellink 2024–${year}`));

  await setAnswer(page, 'check_update', { gate: 'check', ok: upToDate });
  await page.getByRole('button', { name: 'Check for Update' }).click();
  await heldAt(page, 'check');
  assert.equal(await notice(page), 'Checking …');
  await release(page, 'check');
  await page.waitForSelector('.toast.success');
  assert.deepEqual(await toastTexts(page), ['You are up to date']);
  assert.equal(await notice(page), 'Check for Update');
  assert.equal(await page.locator('.bottombar .check').evaluate((el) => getComputedStyle(el).color), 'rgb(22, 163, 74)');
  await screenshot(page, 'bottombar-up-to-date');
  await page.close();
});

test('an update offered at start is installed from the notice; a failed download says why and offers it again', async () => {
  const saved = 'the update setup-35.1001.exe cannot be installed on this system; it was saved to /home/u/.cache/com.tessellink.zirerir/updates';
  const { page, warnings } = await open({ check_update: offered, run_update: { gate: 'download', err: saved } });
  assert.ok(!(await commandsOf(page)).includes('run_update'));
  const button = page.getByRole('button', { name: 'Update available' });
  assert.equal(await button.getAttribute('title'), '35.0907 → 35.1001');
  // the red of the notice, lightened as far as the dark bar needs to carry it at 4.5:1
  const alert = textTokens('illetes', 'dark').find(([name]) => name === '--alert-text')[1];
  assert.deepEqual(parseOklch(await button.evaluate((el) => getComputedStyle(el).color)), parseOklch(alert));
  assert.notEqual(alert, '#dc2626');
  await screenshot(page, 'bottombar-update-available');

  await button.click();
  await heldAt(page, 'download');
  assert.equal(await notice(page), 'Downloading …');
  assert.deepEqual(await toastTexts(page), ['Downloading update …']);
  await release(page, 'download');
  await page.waitForSelector('.toast.error');
  assert.deepEqual(await toastTexts(page), ['Downloading update …', saved]);
  await screenshot(page, 'bottombar-update-not-installable');
  assert.equal(await notice(page), 'Update available');
  const run = (await calls(page)).filter((c) => c.cmd === 'run_update');
  assert.deepEqual(run.map((c) => c.args), [{ url: offered.url, sha256: 'c0ffee' }]);
  assert.ok(warnings.some((w) => w.startsWith('update download failed') && w.includes(saved)));
  await page.close();
});

test('an interactive check that finds an update goes straight on to the download', async () => {
  const { page } = await open({ check_update: upToDate, run_update: { gate: 'download', ok: null } });
  await setAnswer(page, 'check_update', offered);
  await page.getByRole('button', { name: 'Check for Update' }).click();
  await page.waitForSelector('.toast.info');
  assert.equal(await notice(page), 'Downloading …');
  const run = (await calls(page)).filter((c) => c.cmd === 'run_update');
  assert.deepEqual(run.map((c) => c.args), [{ url: offered.url, sha256: 'c0ffee' }]);
  // a check while downloading is ignored: the notice offers none
  assert.equal(await page.locator('.bottombar button').count(), 0);
  await screenshot(page, 'bottombar-downloading');
  await page.close();
});

test('a failed check offers the check again without a toast', async () => {
  const { page, warnings } = await open({ check_update: { err: 'encoding the answer failed' }, app_version: { err: 'no' } });
  assert.equal(await notice(page), 'Check for Update');
  assert.equal(await page.textContent('.bottombar .version'), 'v35.0907');
  await page.getByRole('button', { name: 'Check for Update' }).click();
  await answered(page, 'check_update', 2);
  assert.deepEqual(await toastTexts(page), []);
  assert.equal(warnings.filter((w) => w.startsWith('update check failed')).length, 2);
  await page.close();
});

test('top bar: theme, mode and language menus, the main menu opens its drawers, outside presses close', async () => {
  const { page } = await open({ check_update: upToDate });
  const theme = page.locator('#hd-topbar button[aria-haspopup=listbox]').first();
  const language = page.locator('#hd-topbar button[aria-haspopup=listbox]').nth(1);
  const menu = page.locator('#hd-topbar button[aria-haspopup=menu]');
  assert.equal(await language.getAttribute('aria-label'), 'Language');
  assert.equal(await menu.getAttribute('aria-label'), 'Menu');
  assert.equal(await menu.getAttribute('title'), 'Menu');
  const expanded = async () => [await theme.getAttribute('aria-expanded'), await language.getAttribute('aria-expanded'), await menu.getAttribute('aria-expanded')];

  assert.equal((await theme.textContent()).trim(), 'Illetes ▾');
  await theme.click();
  const options = page.locator('#hd-topbar').getByRole('listbox').getByRole('option');
  assert.equal(await options.count(), 17);
  assert.equal((await options.first().textContent()).trim(), 'Alaro');
  assert.deepEqual(await page.locator('#hd-topbar [role=option][aria-selected=true]').allTextContents(), ['Illetes']);
  await screenshot(page, 'topbar-theme-menu');

  // one menu at a time
  await language.click();
  assert.deepEqual(await expanded(), ['false', 'true', 'false']);
  assert.deepEqual((await page.locator('#hd-topbar').getByRole('option').allTextContents()).map((s) => s.trim()),
    ['English', 'Deutsch', 'Español', 'Français', 'Italiano', 'Nederlands', 'Português']);
  await menu.click();
  assert.deepEqual(await expanded(), ['false', 'false', 'true']);
  // a press inside the header but outside the menus leaves it open; one on the canvas closes it
  await page.click('#hd-topbar .title');
  assert.deepEqual(await expanded(), ['false', 'false', 'true']);
  await page.mouse.click(400, 400);
  assert.deepEqual(await expanded(), ['false', 'false', 'false']);

  await theme.click();
  await page.locator('#hd-topbar').getByRole('option', { name: 'Deia' }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme !== 'illetes'); // once its palette is in
  assert.equal(await page.getAttribute('html', 'data-theme'), 'deia');
  assert.deepEqual(await expanded(), ['false', 'false', 'false']);
  const swatch = await page.locator('#hd-topbar .swatch').first().evaluate((el) => el.style.background);
  assert.match(swatch, /oklch\(0\.618 0\.191 281\)/);

  // the switch closes an open menu and flips the mode
  await language.click();
  assert.equal(await page.getAttribute('html', 'data-mode'), 'dark');
  await page.getByRole('button', { name: 'Toggle dark/light mode' }).click();
  assert.equal(await page.getAttribute('html', 'data-mode'), 'light');
  assert.deepEqual(await expanded(), ['false', 'false', 'false']);

  await language.click();
  await page.locator('#hd-topbar').getByRole('option', { name: 'Deutsch' }).click();
  assert.equal(await page.getAttribute('html', 'lang'), 'de');
  assert.match(await language.textContent(), /Deutsch/);
  assert.equal(await language.getAttribute('aria-label'), 'Sprache');
  assert.equal(await page.textContent('.bottombar .left'), 'Nach Updates suchen');
  await timersDone(page, PREFERENCES_DELAY_MS);
  // Changes less than 400 ms apart share one save; on a slow machine the clicks above can be
  // further apart than that, so only the last save is sure to hold all three.
  const saves = (await calls(page)).filter((c) => c.cmd === 'save_settings');
  assert.ok(saves.length >= 1 && saves.length <= 3, `${saves.length} saves`);
  assert.deepEqual(
    (({ theme, mode, language }) => ({ theme, mode, language }))(saves.at(-1).args.settings),
    { theme: 'deia', mode: 'light', language: 'de' },
  );
  await screenshot(page, 'topbar-light-german');

  await page.evaluate(() => window.__page.setLocale('en'));
  for (const [entry, flag] of [['About', 'about'], ['News', 'news'], ['User Manual', 'manual'], ['Feedback', 'feedback']]) {
    await menu.click();
    assert.equal(await page.getByRole('menu').getByRole('menuitem').count(), 4);
    await page.getByRole('menuitem', { name: entry }).click();
    assert.equal(await menu.getAttribute('aria-expanded'), 'false');
    const open = await page.evaluate(() => Object.fromEntries(Object.entries(window.__page.DrawerFlags).map(([k, f]) => [k, f.open])));
    assert.equal(open[flag], true, entry);
    assert.equal(open.players, false);
    await page.evaluate((flag) => window.__page.DrawerFlags[flag].close(), flag);
  }
  await page.close();
});
