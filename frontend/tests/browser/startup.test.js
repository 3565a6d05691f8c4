import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, installFakeBackend, screenshot, calls, harness, heldAt, release } from './support.js';

let server, harnessServer, browser;
before(async () => {
  server = await serve();
  harnessServer = await harness();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  await harnessServer?.close();
});

// The animation's clock and performance.now() can round one instant a few femtoseconds apart
// (510.60000000149006 against 510.6000000014901), so "not before" allows a microsecond.
const notBefore = (a, b) => a >= b - 1e-3;

// Records the splash's progress and its leaving, with times, from before the first script:
// the frames' own times (on the document timeline's clock), the end of the splash's 280 ms
// linger (the page's timer of that length firing) and the start and length of its fade.
async function watchSplash(page) {
  await page.addInitScript(() => {
    window.__splash = {
      widths: [], hundredAt: null, shellAt: null, goneAt: null, opacities: [], lingerEndedAt: null,
      fade: null, splashWithShell: false, shellInsertedAt: null,
    };
    const rec = window.__splash;
    const setTimer = window.setTimeout;
    window.setTimeout = function (fn, delay, ...rest) {
      if (delay !== 280 || typeof fn !== 'function') return setTimer.call(this, fn, delay, ...rest);
      return setTimer.call(this, (...a) => {
        rec.lingerEndedAt ??= performance.now();
        fn(...a);
      }, delay, ...rest);
    };
    // the moment the fill is set to 100 %, which frames see only later
    new MutationObserver((_, obs) => {
      if (document.querySelector('.splash .fill')?.style.width !== '100%') return;
      rec.hundredAt = performance.now();
      obs.disconnect();
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['style'] });
    // A frame's time is when that frame began, which can come before the task that mounted
    // the layout; the mount itself is timed on the page's clock, as the fade's start is.
    new MutationObserver((_, obs) => {
      if (!document.querySelector('.shell')) return;
      rec.shellInsertedAt = performance.now();
      obs.disconnect();
    }).observe(document, { subtree: true, childList: true });
    const tick = (now) => {
      const fill = document.querySelector('.splash .fill');
      const splash = document.querySelector('.splash');
      const shell = document.querySelector('.shell');
      if (fill) {
        const w = fill.style.width;
        if (rec.widths.at(-1) !== w) rec.widths.push(w);
      }
      if (splash) rec.opacities.push(Number(getComputedStyle(splash).opacity));
      const fade = splash?.getAnimations()[0];
      if (fade?.startTime != null && !rec.fade) rec.fade = { startTime: fade.startTime, duration: fade.effect.getTiming().duration };
      if (shell && rec.shellAt === null) rec.shellAt = now;
      if (shell && splash) rec.splashWithShell = true;
      if (!splash && rec.hundredAt !== null && rec.goneAt === null) rec.goneAt = now;
      if (rec.goneAt === null) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

test('start-up: the window first, then the settings; the splash fills, lingers and fades', async () => {
  const page = await browser.newPage();
  await installFakeBackend(page, { load_settings: { gate: 'settings', ok: {} } });
  await watchSplash(page);
  // Whether the document had its body yet when the window was asked to show.
  await page.addInitScript(() => {
    const h = window.webkit.messageHandlers.zirerir;
    const post = h.postMessage;
    h.postMessage = (text) => {
      if (JSON.parse(text).cmd === 'show_main_window') window.__showWithBody ??= document.body !== null;
      return post(text);
    };
  });
  await page.goto(server.url + '/index.html');
  await heldAt(page, 'settings');
  await page.waitForFunction(() => window.__calls.length > 0);
  await page.waitForSelector('.splash .track');
  const [logoW, trackW] = await page.evaluate(() => ['.splash .logo', '.splash .track'].map((s) => document.querySelector(s).offsetWidth));
  assert.ok(logoW > 100 && trackW === logoW, `track ${trackW} px under a logo of ${logoW} px`);
  await screenshot(page, 'startup-splash');
  await release(page, 'settings');
  await page.waitForFunction(() => window.__splash.goneAt !== null);

  const made = await calls(page);
  assert.deepEqual(made.slice(0, 2).map((c) => c.cmd), ['show_main_window', 'load_settings']);
  assert.deepEqual(made[0].args, {});
  // Asked for by the host page's head, before the page's script has even arrived.
  assert.equal(await page.evaluate(() => window.__showWithBody), false);

  const s = await page.evaluate(() => window.__splash);
  const widths = s.widths.map((w) => parseFloat(w));
  assert.equal(widths[0], 0, 'the splash starts empty');
  assert.equal(widths.at(-1), 100);
  for (let i = 1; i < widths.length; i++) assert.ok(widths[i] >= widths[i - 1], `progress never falls: ${s.widths}`);

  // 280 ms at 100 %, then the layout appears beneath the splash while it fades over 350 ms.
  // The fade counts from the end of the linger, not from the layout's first frame: however
  // long that frame takes, it is spent inside the fade.
  assert.ok(s.lingerEndedAt - s.hundredAt >= 270, `lingered ${s.lingerEndedAt - s.hundredAt} ms`);
  assert.equal(s.fade.duration, 350);
  assert.ok(notBefore(s.fade.startTime, s.lingerEndedAt), `the fade started at ${s.fade.startTime}, the linger ended at ${s.lingerEndedAt}`);
  assert.ok(notBefore(s.shellInsertedAt, s.fade.startTime), `the fade started at ${s.fade.startTime}, the layout was mounted at ${s.shellInsertedAt}`);
  assert.ok(s.splashWithShell, 'the layout appeared beneath the splash');
  assert.ok(notBefore(s.goneAt, s.fade.startTime + 350), `the splash left at ${s.goneAt}, before its fade ended`);
  assert.ok(s.opacities.some((o) => o > 0.1 && o < 0.9), 'the splash passed through half opacity');
  await screenshot(page, 'startup-shell');
  await page.close();
});

test('the splash shows each step\'s progress while the next step works', async () => {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    window.__holdSteps = { design: 'design', config: 'config', players: 'players', update: 'update' };
  });
  await installFakeBackend(page, { load_settings: {} });
  await watchSplash(page);
  await page.goto(harnessServer.url + '/index.html');
  // each step is held until the splash has shown the progress of the one before
  for (const [step, width] of [['design', '35%'], ['config', '55%'], ['players', '70%'], ['update', '85%']]) {
    await heldAt(page, step);
    await page.waitForFunction((w) => window.__splash.widths.at(-1) === w, width);
    if (width === '55%') await screenshot(page, 'startup-progress-55');
    await release(page, step);
  }
  await page.waitForFunction(() => window.__splash.goneAt !== null);
  const widths = await page.evaluate(() => window.__splash.widths);
  assert.deepEqual(widths.filter((w) => w !== '0%'), ['35%', '55%', '70%', '85%', '100%']);
  await page.close();
});

test('a layout script that comes late keeps the splash up; the layout appears beneath it as it fades', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // the layout's script arrives only once the splash has stood at 100 % for 700 ms
  await page.route('**/assets/layout-*.js', async (route) => {
    await page.waitForFunction(() => window.__splash.hundredAt !== null && performance.now() - window.__splash.hundredAt >= 700);
    await route.continue();
  });
  await installFakeBackend(page, { load_settings: {} });
  await watchSplash(page);
  await page.goto(server.url + '/index.html');
  await page.waitForFunction(() => window.__splash.goneAt !== null);
  const s = await page.evaluate(() => window.__splash);
  assert.ok(s.shellAt - s.hundredAt >= 700, `the splash waited ${s.shellAt - s.hundredAt} ms at 100 % for the layout`);
  // the fade counts from the script's arrival, so that the layout is seen beneath it
  assert.ok(s.fade.startTime - s.hundredAt >= 700, `the fade started ${s.fade.startTime - s.hundredAt} ms after 100 %`);
  assert.ok(s.splashWithShell, 'the layout appeared beneath the splash');
  assert.ok(notBefore(s.goneAt, s.fade.startTime + 350), 'the splash left before its fade ended');
  await page.waitForSelector('#designer-toolbar');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the layout\'s script is asked for only once the steps are done, so that it never holds one up', async () => {
  const page = await browser.newPage();
  const asked = [];
  page.on('request', (r) => {
    if (/\/assets\/layout-[^/]*\.js$/.test(r.url())) asked.push(r.url());
  });
  await installFakeBackend(page, {
    load_settings: {},
    check_update: { gate: 'update', ok: { available: false, current: '35.0907', latest: '', url: '', sha256: '' } },
  });
  await page.goto(server.url + '/index.html');
  await heldAt(page, 'update');
  assert.deepEqual(asked, [], 'nothing of the layout while the last step works');
  await release(page, 'update');
  await page.waitForSelector('#designer-toolbar');
  assert.equal(asked.length, 1);
  await page.close();
});

test('without a command bridge the splash still completes and the defaults hold', async () => {
  const page = await browser.newPage();
  await page.goto(server.url + '/index.html');
  await page.waitForSelector('.shell');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  const root = await page.evaluate(() => [document.documentElement.lang, document.documentElement.dataset.theme,
    document.documentElement.dataset.mode]);
  assert.deepEqual(root, ['en', 'illetes', 'dark']);
  await page.close();
});

test('the host page applies stored values before the first paint; the shell then checks them', async (t) => {
  const cases = [
    // stored theme, mode, locale -> first paint -> mounted
    { stored: ['alaro', 'light', 'de'], first: ['alaro', 'light', 'de'], mounted: ['alaro', 'light', 'de'] },
    { stored: ['mallorca', 'Light', 'xx'], first: ['mallorca', 'dark', 'xx'], mounted: ['illetes', 'dark', 'en'] },
  ];
  for (const c of cases) {
    await t.test(c.stored.join(' '), async () => {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.addInitScript(([theme, mode, locale]) => {
        localStorage.setItem('lsg.theme', theme);
        localStorage.setItem('lsg.mode', mode);
        localStorage.setItem('lsg.locale', locale);
        // the first batch of attribute changes is the host page's inline script
        new MutationObserver((_, obs) => {
          const r = document.documentElement;
          window.__first = [r.dataset.theme, r.dataset.mode, r.lang];
          obs.disconnect();
        }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-theme', 'data-mode', 'lang'] });
      }, c.stored);
      await installFakeBackend(page, { load_settings: { gate: 'settings', ok: {} } });
      await page.goto(server.url + '/index.html');
      await heldAt(page, 'settings');
      await release(page, 'settings');
      await page.waitForSelector('.shell');
      const first = await page.evaluate(() => window.__first);
      const mounted = await page.evaluate(() => {
        const r = document.documentElement;
        return [r.dataset.theme, r.dataset.mode, r.lang];
      });
      const storedAfter = await page.evaluate(() => localStorage.getItem('lsg.theme'));
      assert.deepEqual(mounted, c.mounted);
      assert.equal(storedAfter, c.stored[0], 'loading the theme writes nothing');
      assert.deepEqual(first, c.first, 'first paint');
      await context.close();
    });
  }
});

// Inter's faces as the document holds them: family, style, status.
const interFaces = () => [...document.fonts].map((f) => [f.family, f.style, f.status]);

test('the window is shown without waiting for the font, but no text is laid out before the upright Inter face is in place; the italic one loads when first used', async () => {
  const page = await browser.newPage();
  const sizes = new Map();
  page.on('response', async (r) => {
    if (r.url().endsWith('.woff2')) sizes.set(/inter-latin-wght-(\w+)-/.exec(r.url())[1], (await r.body()).length);
  });
  // The upright file is held until the window has been asked to show.
  let releaseFont;
  const fontHeld = new Promise((resolve) => (releaseFont = resolve));
  await page.route('**/inter-latin-wght-normal-*.woff2', async (route) => {
    await fontHeld;
    await route.continue();
  });
  // the faces the document holds as the first text is put into the page
  await page.addInitScript(() => {
    new MutationObserver((_, obs) => {
      if (!document.getElementById('app')?.textContent.trim()) return;
      window.__facesAtText = [...document.fonts].map((f) => [f.family, f.style, f.status]);
      obs.disconnect();
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await installFakeBackend(page, { load_settings: {} });
  await page.goto(server.url + '/index.html', { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'show_main_window'));
  assert.equal(await page.evaluate(() => document.getElementById('app').textContent.trim()), '');
  releaseFont();
  await page.waitForSelector('.shell');
  assert.deepEqual(await page.evaluate(() => window.__facesAtText), [['Inter', 'normal', 'loaded'], ['Inter', 'italic', 'unloaded']]);
  const faces = await page.evaluate(() => [...document.fonts].map((f) => [f.weight, f.display, f.unicodeRange]));
  for (const [weight, display, range] of faces) {
    assert.deepEqual([weight, display], ['100 900', 'swap']);
    assert.match(range, /^U\+0-FF, /i);
  }
  await page.evaluate(() => document.fonts.load('italic 1em Inter'));
  assert.deepEqual(await page.evaluate(interFaces), [['Inter', 'normal', 'loaded'], ['Inter', 'italic', 'loaded']]);
  assert.ok(sizes.get('normal') > 40000 && sizes.get('italic') > 40000, JSON.stringify([...sizes]));
  await page.close();
});

test('without its font file the page still starts, in the system font', async () => {
  const page = await browser.newPage();
  await page.route('**/*.woff2', (route) => route.fulfill({ status: 404 }));
  await installFakeBackend(page, { load_settings: {} });
  await page.goto(server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  assert.deepEqual(await page.evaluate(interFaces), []);
  await page.close();
});

test('no context menu anywhere; text is selectable only under .selectable', async () => {
  const page = await browser.newPage();
  await installFakeBackend(page, { load_settings: {} });
  await page.goto(server.url + '/index.html');
  await page.waitForSelector('.shell');
  const r = await page.evaluate(() => {
    const ev = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('.shell').dispatchEvent(ev);
    const sel = document.createElement('div');
    sel.className = 'selectable';
    sel.innerHTML = '<span>x</span>';
    document.querySelector('.content').append(sel);
    return {
      prevented: ev.defaultPrevented,
      app: getComputedStyle(document.getElementById('app')).userSelect,
      inner: getComputedStyle(sel.firstChild).userSelect,
    };
  });
  assert.deepEqual(r, { prevented: true, app: 'none', inner: 'text' });
  await page.close();
});
