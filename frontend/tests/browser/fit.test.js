import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harness, installFakeBackend, screenshot, useBrowser } from './support.js';

// Texts measured where they are drawn: in Chromium, in the bundled Inter, in the smallest
// window the program allows, in every language. A translation that wraps or overflows its
// box shows up here by language, key text and size.
const env = useBrowser(harness);
const LANGUAGES = ['en', 'de', 'es', 'fr', 'it', 'nl', 'pt'];

async function open() {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 800 } });
  await installFakeBackend(page, { load_settings: {} });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

// In the page: what of `selector` does not fit. A text node drawn on more than one line, or
// beyond the content box of its element, or an element whose content is wider than itself.
function misfits([selector, where]) {
  const out = [];
  for (const el of document.querySelectorAll(selector)) {
    const font = getComputedStyle(el).fontFamily;
    if (!/^"?Inter"?,/.test(font)) out.push(`${where} "${el.textContent.trim()}" is drawn in ${font}`);
    const cs = getComputedStyle(el);
    const box = el.getBoundingClientRect();
    const left = box.left + parseFloat(cs.borderLeftWidth) + parseFloat(cs.paddingLeft);
    const right = box.right - parseFloat(cs.borderRightWidth) - parseFloat(cs.paddingRight);
    const walk = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      if (!n.textContent.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(n);
      const rects = [...range.getClientRects()].filter((r) => r.width > 0);
      const text = `${where} "${n.textContent.trim()}"`;
      const lines = new Set(rects.map((r) => Math.round(r.top))).size;
      if (lines > 1) out.push(`${text} wraps onto ${lines} lines in a box of ${Math.round(right - left)} px`);
      const over = Math.max(...rects.map((r) => Math.max(r.right - right, left - r.left)));
      if (over > 0.5) out.push(`${text} runs ${Math.round(over)} px out of its box of ${Math.round(right - left)} px`);
    }
    if (el.scrollWidth > el.clientWidth) out.push(`${where} "${el.textContent.trim()}" needs ${el.scrollWidth} px of ${el.clientWidth} px`);
  }
  return out;
}

// In the page: options of a selection that the closed selection cannot show whole. A copy
// holding one option, sized to its content, is as wide as that option needs.
function selectMisfits([selector, where]) {
  const out = [];
  const select = document.querySelector(selector);
  for (const option of select.options) {
    const probe = select.cloneNode(false);
    probe.style.cssText = 'position: absolute; width: auto; visibility: hidden;';
    probe.append(option.cloneNode(true));
    select.parentElement.append(probe);
    const needs = probe.getBoundingClientRect().width;
    probe.remove();
    const has = select.getBoundingClientRect().width;
    if (needs > has + 0.5) out.push(`${where} "${option.textContent}" needs ${Math.round(needs)} px of ${Math.round(has)} px`);
  }
  return out;
}

const interLoaded = () => [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Inter' && f.status === 'loaded');

test('the feedback form\'s labels and selection and the toolbar\'s buttons and menus fit in every language', async () => {
  const page = await open();
  const found = [];
  for (const code of LANGUAGES) {
    await page.evaluate((c) => window.__page.setLocale(c), code);

    await page.evaluate(() => window.__page.DrawerFlags.feedback.show());
    const form = page.locator('[role="dialog"].feedback');
    await form.locator('.lbl').first().waitFor();
    await page.evaluate(() => document.fonts.ready);
    assert.ok(await page.evaluate(interLoaded), `${code}: the bundled Inter is loaded`);
    found.push(...await page.evaluate(misfits, ['[role="dialog"].feedback .fields .lbl', `${code} form label`]));
    found.push(...await page.evaluate(selectMisfits, ['[role="dialog"].feedback .fields select', `${code} form subject`]));
    if (code === 'es') await screenshot(page, 'fit-feedback-es');
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });

    found.push(...await page.evaluate(misfits, ['#designer-toolbar .tbtn', `${code} toolbar button`]));
    found.push(...await page.evaluate(misfits, ['#designer-toolbar', `${code} toolbar`]).then((m) => m.filter((p) => /needs/.test(p))));
    for (const menu of ['toolbar.fileMenu', 'toolbar.addMenu']) {
      const name = await page.evaluate((k) => window.__page.t(k), menu);
      await page.locator('#designer-toolbar').getByRole('button', { name }).click();
      await page.locator('#designer-toolbar [role="menu"]').waitFor();
      found.push(...await page.evaluate(misfits, ['#designer-toolbar [role="menu"] .menu-item', `${code} ${menu} entry`]));
      await page.mouse.click(640, 600);
      await page.locator('#designer-toolbar [role="menu"]').waitFor({ state: 'detached' });
    }
  }
  assert.deepEqual(found, []);
  await page.close();
});
