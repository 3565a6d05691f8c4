import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, calls, harness, useBrowser, timersDone, PREFERENCES_DELAY_MS } from './support.js';
import { ThemeAccents, SurfaceRamps, parseOklch } from '../../src/lib/theme/themes.js';

const env = useBrowser(harness);

// The resolved accent and the body's background, as OKLCH numbers.
function looks(page) {
  return page.evaluate(() => {
    const read = (v) => v.trim().match(/[\d.]+%?/g).slice(0, 3).map((x) => (x.endsWith('%') ? parseFloat(x) / 100 : +x));
    return {
      accent: read(getComputedStyle(document.documentElement).getPropertyValue('--accent')),
      bg: read(getComputedStyle(document.body).backgroundColor),
      fg: read(getComputedStyle(document.body).color),
    };
  });
}

function near(a, b, msg) {
  assert.ok(a.every((x, i) => Math.abs(x - b[i]) < 1e-3), `${msg}: ${a} vs ${b}`);
}

async function open(context, answers) {
  const page = await context.newPage();
  await installFakeBackend(page, answers);
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('.shell');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

test('a theme switch recomputes accent and background at once, saves once 400 ms later, survives a reload', async () => {
  const context = await env.browser.newContext();
  const page = await open(context, { load_settings: { keep: 'me' } });
  const before = await looks(page);
  near(before.accent, parseOklch(ThemeAccents.illetes), 'default accent');
  near(before.bg, SurfaceRamps.illetes[10], 'dark background is surface 950');

  const t0 = await page.evaluate(() => {
    window.__page.setTheme('formentor');
    window.__page.savePreferences();
    window.__page.setMode('light');
    window.__page.savePreferences();
    return performance.now();
  });
  const after = await looks(page);
  near(after.accent, parseOklch(ThemeAccents.formentor), 'new accent');
  near(after.bg, SurfaceRamps.formentor[0], 'light background is surface 50');
  near(after.fg, SurfaceRamps.formentor[9], 'light text is surface 900');
  await screenshot(page, 'theme-formentor-light');

  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'save_settings'));
  await timersDone(page, PREFERENCES_DELAY_MS); // a second write that must not come would be on its way
  const saves = (await calls(page)).filter((c) => c.cmd === 'save_settings');
  assert.equal(saves.length, 1, 'one write for the burst');
  assert.ok(saves[0].t - t0 >= 395 && saves[0].t - t0 < 1000, `written ${saves[0].t - t0} ms later`);
  assert.deepEqual(saves[0].args.settings, { keep: 'me', theme: 'formentor', mode: 'light', language: 'en', inspectorWidth: 320 });

  // same profile: local storage carries it even before the settings answer
  await page.reload();
  await page.waitForSelector('.shell');
  near((await looks(page)).accent, parseOklch(ThemeAccents.formentor), 'after a reload');
  assert.deepEqual(await page.evaluate(() => [document.documentElement.dataset.theme, document.documentElement.dataset.mode]),
    ['formentor', 'light']);
  await context.close();

  // fresh profile: the saved settings alone bring it back and rewrite local storage
  const fresh = await env.browser.newContext();
  const again = await open(fresh, { load_settings: saves[0].args.settings });
  near((await looks(again)).bg, SurfaceRamps.formentor[0], 'from the saved settings');
  assert.deepEqual(await again.evaluate(() => [localStorage.getItem('lsg.theme'), localStorage.getItem('lsg.mode')]),
    ['formentor', 'light']);
  await fresh.close();
});

test('toggling the mode changes surfaces but never the accent', async () => {
  const context = await env.browser.newContext();
  const page = await open(context, { load_settings: { theme: 'cabrera' } });
  const dark = await looks(page);
  await page.evaluate(() => window.__page.toggleMode());
  const light = await looks(page);
  near(light.accent, dark.accent, 'accent');
  near(dark.bg, SurfaceRamps.cabrera[10], 'dark');
  near(light.bg, SurfaceRamps.cabrera[0], 'light');
  const onAccent = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent-fg'));
  near(parseOklch(onAccent), [0.1, 0.04, 225], 'dark text on the cabrera accent');
  await context.close();
});
