import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, calls, harness, useBrowser, timersDone, PREFERENCES_DELAY_MS } from './support.js';
import { ThemeIds, ThemeAccents, SurfaceRamps, parseOklch } from '../../src/lib/theme/themes.js';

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

  const t0 = await page.evaluate(async () => {
    await window.__page.setTheme('formentor');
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

test('a theme chosen in the menu changes every colour in the same frame as its name and swatch', async () => {
  const context = await env.browser.newContext();
  const page = await open(context, { load_settings: {} });
  assert.deepEqual(await page.evaluate(() => document.querySelectorAll('#palette').length), 1, 'one palette');
  await page.evaluate(() => {
    window.__frames = [];
    const frame = () => {
      const root = getComputedStyle(document.documentElement);
      window.__frames.push({
        theme: document.documentElement.dataset.theme,
        label: document.querySelector('#hd-topbar .trigger .value').textContent,
        swatch: document.querySelector('#hd-topbar .trigger .swatch').style.background,
        accent: root.getPropertyValue('--color-primary-500'),
        bg: getComputedStyle(document.body).backgroundColor,
      });
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const trigger = page.locator('#hd-topbar .trigger').first();
  for (const [label, id] of [['Deia', 'deia'], ['Manacor', 'manacor'], ['Deia', 'deia']]) {
    await trigger.click();
    await page.locator('#hd-topbar').getByRole('option', { name: label }).click();
    await page.waitForFunction((id) => window.__frames.filter((f) => f.theme === id).length > 2, id);
  }
  const frames = await page.evaluate(() => window.__frames);
  assert.deepEqual([...new Set(frames.map((f) => f.theme))], ['illetes', 'deia', 'manacor']);
  const read = (v) => v.trim().match(/[\d.]+%?/g).slice(0, 3).map((x) => (x.endsWith('%') ? parseFloat(x) / 100 : +x));
  for (const [i, f] of frames.entries()) {
    const at = `frame ${i} of ${f.theme}`;
    assert.equal(f.label.trim().toLowerCase(), f.theme, at);
    near(read(f.swatch), parseOklch(ThemeAccents[f.theme]), `${at}: swatch`);
    near(read(f.accent), parseOklch(ThemeAccents[f.theme]), `${at}: accent`);
    near(read(f.bg), SurfaceRamps[f.theme][10], `${at}: background`);
  }
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#palette').length, localStorage.getItem('lsg.theme')]),
    [1, 'deia']);
  await context.close();
});

test('the first frame shows the stored theme and mode', async () => {
  const context = await env.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(() => {
    localStorage.setItem('lsg.theme', 'alcudia');
    localStorage.setItem('lsg.mode', 'light');
    const first = () => {
      if (!document.body) return requestAnimationFrame(first);
      window.__first = getComputedStyle(document.body).backgroundColor;
    };
    requestAnimationFrame(first);
  });
  await installFakeBackend(page, { load_settings: {} });
  await page.goto(env.server.url + '/index.html');
  await page.waitForFunction(() => window.__first);
  const read = (v) => v.trim().match(/[\d.]+%?/g).slice(0, 3).map((x) => (x.endsWith('%') ? parseFloat(x) / 100 : +x));
  near(read(await page.evaluate(() => window.__first)), SurfaceRamps.alcudia[0], 'light surface 50 of alcudia');
  await context.close();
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

// The page in the states that show its texts: each inspector section, the open menus, the
// drawers and both update notices; every state in all seventeen themes and both modes.
const STATES = [
  ['project settings', async () => {}],
  ['theme menu', async (page) => page.locator('.appbar').getByRole('button', { name: /Illetes/ }).click()],
  ['file menu', async (page) => { await page.keyboard.press('Escape'); await page.mouse.click(5, 400); await page.getByRole('button', { name: 'File' }).click(); }],
  ...[['RSS widget', 'Add RSS'], ['HTML widget', 'Add HTML'], ['background', 'Background'], ['overlay', 'Overlay']]
    .map(([state, entry]) => [state, async (page) => {
      await page.getByRole('button', { name: 'Add' }).click();
      await page.getByRole('menuitem', { name: entry }).click();
    }]),
  ['players', async (page) => {
    await page.getByRole('button', { name: 'Players' }).click();
    await page.locator('aside.drawer').waitFor();
  }],
  ['uploads', async (page) => {
    // the outcomes of the last uploads, as their cards show them
    await page.evaluate(() => {
      Object.assign(window.__page.trackerFor('player-2').state, { phase: 'success', stage: 'done', message: 'Upload complete' });
      Object.assign(window.__page.trackerFor('player-3').state, { phase: 'error', error: 'Player refused the upload', message: '' });
    });
    await page.locator('.pill.err').waitFor();
  }],
  ['about', async (page) => {
    await page.keyboard.press('Escape');
    await page.locator('aside.drawer').waitFor({ state: 'detached' });
    await page.evaluate(() => window.__page.DrawerFlags.about.show());
    await page.locator('[role="dialog"][aria-label="About"]').waitFor();
  }],
  ['licences', async (page) => {
    await page.getByRole('button', { name: 'Credits' }).click();
    await page.locator('[role="dialog"][aria-label="Third-Party Licenses"]').waitFor();
  }],
  ['feedback and toasts', async (page) => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelectorAll('[role="dialog"]').length === 0);
    await page.evaluate(() => {
      window.__page.DrawerFlags.feedback.show();
      for (const kind of ['info', 'success', 'error']) window.__page.showToast(`A ${kind} message`, kind, 600000);
    });
    const feedback = page.locator('[role="dialog"][aria-label="Feedback"]');
    await feedback.getByRole('button', { name: 'Send' }).click(); // an empty form: its warning
    await feedback.locator('.status').waitFor();
  }],
];

// Once the transitions and animations that have begun by the next frame are over.
function settled(page) {
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity)
      .map((a) => a.finished.catch(() => {})));
  });
}

test('every visible text reads at 4.5:1 (large text 3:1) in every theme and mode, the chosen option most of its group', async () => {
  const { measureText } = await import('./contrast.js');
  const context = await env.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const update = { available: true, current: '35.0907', latest: '36.0101', url: 'https://example.invalid/u.deb', sha256: '' };
  const failures = new Map();
  const worst = new Map();
  const prominence = [];
  const check = async (page, state) => {
    for (const id of ThemeIds) {
      for (const mode of ['light', 'dark']) {
        await page.evaluate(async ([id, mode]) => { await window.__page.setTheme(id); window.__page.setMode(mode); }, [id, mode]);
        await settled(page); // colours of controls change in a short transition
        const { texts, groups } = await page.evaluate(measureText);
        for (const t of texts) {
          const key = `${t.where} "${t.text}"`;
          if (!worst.has(t.where) || worst.get(t.where).ratio > t.ratio) worst.set(t.where, { ratio: t.ratio, at: `${id}/${mode}` });
          if (t.ratio < t.need && !failures.has(key)) failures.set(key, `${key}: ${t.ratio.toFixed(2)} (${t.colours}) in ${id}/${mode} (${state})`);
        }
        for (const g of groups) {
          if (g.active.length && g.others.length && Math.min(...g.active) < Math.max(...g.others)) {
            prominence.push(`${id}/${mode} ${state}: chosen ${Math.min(...g.active).toFixed(2)} < other ${Math.max(...g.others).toFixed(2)}`);
          }
        }
      }
    }
  };
  for (const [answer, states] of [[{ ...update, available: false }, STATES], [update, STATES.slice(0, 1)]]) {
    const page = await open(context, { check_update: answer, app_version: '35.0907', machine_serial: 'SIGN0123',
      load_settings: { players: [1, 2, 3].map((n) => ({ id: `player-${n}`, name: `Lobby ${n}`, ip: '', dwsUsername: 'admin' })) } });
    for (const [state, reach] of states) {
      await page.evaluate(async () => { await window.__page.setTheme('illetes'); window.__page.setMode('dark'); });
      await reach(page);
      await settled(page); // drawers and menus slide and fade in
      await check(page, state);
    }
    await page.close();
  }
  // the splash, held up by a start-up step that does not end
  const held = await context.newPage();
  await installFakeBackend(held, { check_update: update });
  await held.addInitScript(() => { window.__holdSteps = { update: 'update' }; }); // a gate never released
  await held.goto(env.server.url + '/index.html');
  await held.waitForSelector('.splash .track');
  await check(held, 'splash');
  await held.close();
  await context.close();
  console.log([...worst].sort((a, b) => a[1].ratio - b[1].ratio).map(([w, r]) => `${r.ratio.toFixed(2)} ${r.at} ${w}`).join('\n'));
  assert.deepEqual([...failures.values()], [], 'texts below their ratio');
  assert.deepEqual(prominence, [], 'the chosen option reads at least as well as the others of its group');
});
