import { serve, launch, installFakeBackend } from './support.js';
const server = await serve();
const browser = await launch();
for (const n of [1, 100]) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await installFakeBackend(page, { load_settings: {}, load_resolutions: [{ width: 1920, height: 1080 }], load_frequencies: ['60p'], load_max_video_player: 2 });
  await page.goto(server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  for (let i = 0; i < n; i++) {
    await page.click('#designer-toolbar .popover:nth-of-type(2) .tbtn');
    await page.getByRole('menuitem', { name: i % 2 ? 'Add RSS' : 'Add HTML' }).click();
  }
  const el = page.locator('.rect[aria-label="html1"]');
  const b = await el.boundingBox();
  if (n === 100) console.log(await page.evaluate(() => { const c = {}; for (const e of document.querySelectorAll("*")) { const k = e.tagName + "." + (e.classList[0] || ""); c[k] = (c[k] || 0) + 1; } return Object.entries(c).sort((a, b) => b[1] - a[1]).slice(0, 12); }));
  const client = await page.context().newCDPSession(page);
  await client.send('Performance.enable');
  const m0 = Object.fromEntries((await client.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await page.mouse.move(b.x + 3, b.y + 40);
  await page.mouse.down();
  for (let i = 0; i < 100; i++) await page.mouse.move(b.x + 3 + i * 3, b.y + 40 + i);
  await page.mouse.up();
  const m1 = Object.fromEntries((await client.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const d = (k) => ((m1[k] - m0[k]) * 1000 / 100).toFixed(2);
  console.log(`n=${n}: per move script ${d('ScriptDuration')} ms, style ${d('RecalcStyleDuration')} ms, layout ${d('LayoutDuration')} ms, task ${d('TaskDuration')} ms, nodes ${m1.Nodes}, layers? `);
  await page.close();
}
await browser.close();
await server.close();
