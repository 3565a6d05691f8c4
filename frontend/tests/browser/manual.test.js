import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harness, installFakeBackend, screenshot, useBrowser, animationsDone } from './support.js';
import { EULA } from '../../src/lib/dialogs/content/eula.js';

const env = useBrowser(harness);

async function open() {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 900 } });
  await installFakeBackend(page, { load_settings: {}, app_version: '35.0907', machine_serial: 'SIGN0123456789abcdef01234567' });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

// Calls a shell operation by its path on window.__page, such as 'DrawerFlags.manual.show'.
const call = (page, path, ...args) => page.evaluate(([path, args]) => {
  const names = path.split('.');
  const op = names.pop();
  const owner = names.reduce((o, n) => o[n], window.__page);
  return owner[op](...args);
}, [path, args]);

// Colours as the engine computes them on an element painted with `css`, in the page and in
// the manual: equal strings mean the manual shows the page's colour.
const PROBE = (css) => {
  const el = document.createElement('div');
  el.style.cssText = css;
  document.body.appendChild(el);
  const c = getComputedStyle(el);
  const out = { color: c.color, background: c.backgroundColor };
  el.remove();
  return out;
};

async function pageColours(page) {
  return {
    accent: (await page.evaluate(PROBE, 'color: var(--accent)')).color,
    bg: (await page.evaluate(PROBE, 'background: var(--bg)')).background,
    fg: (await page.evaluate(PROBE, 'color: var(--fg)')).color,
  };
}

async function manualFrame(page, lang) {
  const handle = await page.waitForSelector(`iframe[src="./manual/user_manual_${lang}.html"]`);
  const frame = await handle.contentFrame();
  await frame.waitForFunction((l) => document.documentElement.lang === l && document.getElementById('lt-manual-theme'), lang);
  return frame;
}

// What the manual shows: its own language and title, the injected style and the colours of
// a sub-topic heading, the page background and the text.
async function manualState(frame) {
  return frame.evaluate(() => {
    const h3 = getComputedStyle(document.querySelector('h3'));
    const body = getComputedStyle(document.body);
    return {
      lang: document.documentElement.lang,
      title: document.title,
      styles: document.querySelectorAll('#lt-manual-theme').length,
      css: document.getElementById('lt-manual-theme').textContent,
      accent: h3.color,
      bg: body.backgroundColor,
      fg: body.color,
    };
  });
}

async function expectFollows(page, frame) {
  const want = await pageColours(page);
  const accentText = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim());
  await frame.waitForFunction((a) => document.getElementById('lt-manual-theme')?.textContent.includes(`--accent:${a};`), accentText);
  await frame.waitForFunction((bg) => getComputedStyle(document.body).backgroundColor === bg, want.bg);
  const got = await manualState(frame);
  assert.equal(got.styles, 1, 'restyling replaces its style instead of adding another');
  assert.deepEqual({ accent: got.accent, bg: got.bg, fg: got.fg }, want);
  return got;
}

test('the manual shows the interface language and follows theme, mode and language while open', async () => {
  const page = await open();
  await call(page, 'DrawerFlags.manual.show');
  await page.getByRole('dialog', { name: 'User Manual' }).waitFor();
  let frame = await manualFrame(page, 'en');
  const dark = await expectFollows(page, frame);
  assert.equal(dark.title, 'Lumatrope Zirerir — User Manual');
  await screenshot(page, 'manual-en-illetes-dark');

  await call(page, 'setTheme', 'formentor');
  const formentor = await expectFollows(page, frame);
  assert.notEqual(formentor.accent, dark.accent);

  await call(page, 'setMode', 'light');
  const light = await expectFollows(page, frame);
  assert.notEqual(light.bg, formentor.bg);
  assert.equal(light.accent, formentor.accent, 'the mode leaves the accent alone');
  await screenshot(page, 'manual-en-formentor-light');

  await call(page, 'setLocale', 'de');
  await page.getByRole('dialog', { name: 'Benutzerhandbuch' }).waitFor();
  frame = await manualFrame(page, 'de');
  const de = await expectFollows(page, frame);
  assert.equal(de.title, 'Lumatrope Zirerir — Benutzerhandbuch');
  await frame.evaluate(() => document.getElementById('troubleshooting').scrollIntoView());
  await screenshot(page, 'manual-de-formentor-light-troubleshooting');
  await page.close();
});

test('opened after a change of theme, mode and language the manual is current at once', async () => {
  const page = await open();
  await call(page, 'setTheme', 'alcudia');
  await call(page, 'setMode', 'light');
  await call(page, 'setLocale', 'fr');
  await call(page, 'DrawerFlags.manual.show');
  const frame = await manualFrame(page, 'fr');
  const fr = await expectFollows(page, frame);
  assert.equal(fr.lang, 'fr');

  await page.keyboard.press('Escape');
  await page.waitForSelector('iframe[src^="./manual/"]', { state: 'detached' });
  await call(page, 'setMode', 'dark');
  await call(page, 'setLocale', 'pt');
  await call(page, 'DrawerFlags.manual.show');
  await expectFollows(page, await manualFrame(page, 'pt'));
  await screenshot(page, 'manual-pt-alcudia-dark');
  await page.close();
});

test('the agreement drawer shows the text of the interface language', async () => {
  const page = await open();
  for (const lang of ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt']) {
    await call(page, 'setLocale', lang);
    await call(page, 'DrawerFlags.about.show');
    const about = page.locator('[role="dialog"]').first();
    await about.getByRole('button', { name: 'EULA' }).click();
    const eula = page.getByRole('dialog', { name: 'EULA' });
    await eula.waitFor();
    const shown = await eula.evaluate((el) => ({
      lang: el.querySelector('.eula').getAttribute('lang'),
      intro: [...el.querySelectorAll('.intro')].map((p) => p.textContent),
      titles: [...el.querySelectorAll('h3')].map((h) => h.textContent),
      copyright: el.querySelector('.copyright').textContent,
    }));
    assert.deepEqual(shown, {
      lang,
      intro: EULA[lang].intro,
      titles: EULA[lang].sections.map((s) => s.title),
      copyright: EULA[lang].copyright,
    }, lang);
    if (lang === 'de') {
      assert.match(shown.titles[0], /^1\. BEGRIFFSBESTIMMUNGEN$/);
      await animationsDone(page);
      await screenshot(page, 'eula-de');
    }
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelectorAll('[role="dialog"]').length === 0);
  }
  await page.close();
});

test('opened on its own, the manual keeps its navigation in place and hides it in a narrow window', async () => {
  const page = await env.browser.newPage({ viewport: { width: 1100, height: 700 } });
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(env.server.url + '/manual/user_manual_nl.html');
  const nav = page.locator('nav.sidebar');
  assert.equal(await nav.evaluate((el) => getComputedStyle(el).width), '250px');
  assert.ok((await page.evaluate(() => getComputedStyle(document.querySelector('main')).maxWidth)) === '880px');

  await page.locator('nav a[href="#troubleshooting"]').click();
  await page.waitForFunction(() => Math.abs(document.getElementById('troubleshooting').getBoundingClientRect().top) < 40);
  assert.equal(Math.round((await nav.boundingBox()).y), 0, 'the navigation stays at the top while the text scrolls');
  await screenshot(page, 'manual-nl-standalone');

  await page.setViewportSize({ width: 799, height: 700 });
  assert.equal(await nav.isVisible(), false);
  await page.setViewportSize({ width: 800, height: 700 });
  assert.equal(await nav.isVisible(), true);
  assert.deepEqual(requests, [env.server.url + '/manual/user_manual_nl.html'], 'the page loads nothing else');
  await page.close();
});

test('Escape typed inside the manual closes the dialog, as anywhere in the window', async () => {
  const page = await open();
  await call(page, 'DrawerFlags.manual.show');
  const frame = await manualFrame(page, 'en');
  // a real click into the manual's text puts the keyboard there
  await page.mouse.click(700, 500);
  assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'IFRAME');
  assert.ok(await frame.evaluate(() => document.hasFocus()));
  await page.keyboard.press('Escape');
  await page.getByRole('dialog', { name: 'User Manual' }).waitFor({ state: 'detached' });
  await page.close();
});
