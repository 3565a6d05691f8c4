import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, installFakeBackend, screenshot } from './support.js';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('the page asks for its window before anything else', async () => {
  const page = await browser.newPage();
  await installFakeBackend(page, { app_version: '35.0907', load_settings: {} });
  await page.goto(server.url + '/index.html');
  await page.waitForFunction(() => window.__calls.length > 0);
  const first = await page.evaluate(() => window.__calls[0].cmd);
  assert.equal(first, 'show_main_window');
  await screenshot(page, 'startup');
  await page.close();
});
