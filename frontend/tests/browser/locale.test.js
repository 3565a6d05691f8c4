import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, harness, useBrowser, heldAt, release } from './support.js';
import en from '../../src/lib/i18n/locale/en.js';
import de from '../../src/lib/i18n/locale/de.js';
import nl from '../../src/lib/i18n/locale/nl.js';

const env = useBrowser(harness);

const flat = (table) =>
  Object.entries(table).flatMap(([s, keys]) => Object.entries(keys).map(([k, text]) => [`${s}.${k}`, text]));

// Visible text nodes and placeholders, in document order.
function visibleTexts(page) {
  return page.evaluate(() => {
    const out = [];
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      const text = n.textContent.trim();
      if (text && n.parentElement.getClientRects().length) out.push(text);
    }
    for (const el of document.querySelectorAll('[placeholder]')) if (el.getClientRects().length) out.push(el.placeholder);
    return out;
  });
}

// Every visible text that is an English table text must become that key's text in `table`.
async function switchAndCompare(page, code, table) {
  const keysOf = new Map();
  for (const [key, text] of flat(en)) keysOf.set(text, [...(keysOf.get(text) ?? []), key]);
  const target = new Map(flat(table));
  const beforeTexts = await visibleTexts(page);
  await page.evaluate((c) => window.__page.setLocale(c), code);
  const afterTexts = await visibleTexts(page);
  assert.equal(afterTexts.length, beforeTexts.length, 'the same texts are on screen');
  let followed = 0;
  beforeTexts.forEach((text, i) => {
    const keys = keysOf.get(text);
    if (!keys) return;
    const wanted = keys.map((k) => target.get(k));
    assert.ok(wanted.includes(afterTexts[i]), `"${text}" became "${afterTexts[i]}", wanted one of ${wanted}`);
    followed += 1;
  });
  assert.equal(await page.evaluate(() => document.documentElement.lang), code);
  return followed;
}

test('a language switch changes every visible text and lang', async () => {
  const context = await env.browser.newContext();
  const page = await context.newPage();
  await installFakeBackend(page, { load_settings: { gate: 'settings', ok: {} } });
  await page.goto(env.server.url + '/index.html');
  await heldAt(page, 'settings');
  await page.waitForSelector('.splash .tagline');
  assert.equal(await page.textContent('.splash .tagline'), en.splash.tagline);
  const onSplash = await switchAndCompare(page, 'de', de);
  assert.ok(onSplash >= 1, 'the splash shows translated text');
  await screenshot(page, 'locale-splash-de');

  await release(page, 'settings');
  await page.waitForSelector('.shell');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  await page.evaluate(() => window.__page.setLocale('en'));
  const inShell = await switchAndCompare(page, 'nl', nl);
  assert.ok(inShell >= 1, 'the shell shows translated text');
  await screenshot(page, 'locale-shell-nl');
  assert.equal(await page.evaluate(() => localStorage.getItem('lsg.locale')), 'nl');
  await context.close();
});

test('stored German shows during the splash; the settings\' French takes over at their step', async () => {
  const context = await env.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('lsg.locale', 'de');
      sessionStorage.setItem('seeded', '1');
    }
  });
  await installFakeBackend(page, { load_settings: { gate: 'settings', ok: { language: 'fr' } } });
  await page.goto(env.server.url + '/index.html');
  await heldAt(page, 'settings');
  await page.waitForSelector('.splash .tagline');
  assert.equal(await page.textContent('.splash .tagline'), de.splash.tagline);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
  await release(page, 'settings');
  await page.waitForFunction(() => document.documentElement.lang === 'fr');
  assert.equal(await page.evaluate(() => localStorage.getItem('lsg.locale')), 'fr');
  await context.close();
});
