import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, harness, useBrowser, animationsDone, frames } from './support.js';

const env = useBrowser(harness);

async function open() {
  const page = await env.browser.newPage();
  await installFakeBackend(page, { load_settings: {} });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('.shell');
  // Records, per toast text, when it appeared and when its element left the page.
  await page.evaluate(() => {
    window.__seen = {};
    const now = () => performance.now();
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) if (n.classList?.contains('toast')) (window.__seen[n.textContent.trim()] ??= {}).in = now();
        for (const n of r.removedNodes) if (n.classList?.contains('toast')) window.__seen[n.textContent.trim()].out = now();
      }
    }).observe(document.querySelector('.toaster'), { childList: true });
  });
  return page;
}

const boxes = (page) =>
  page.$$eval('.toast', (els) => els.map((e) => {
    const r = e.getBoundingClientRect();
    return { text: e.textContent.trim(), kind: e.className, top: r.top, bottom: r.bottom, right: r.right };
  }));

test('twelve toasts in one second all show, stacked oldest first, and each leaves on its own timer', async () => {
  const page = await open();
  const kinds = ['info', 'success', 'error'];
  const durations = Array.from({ length: 12 }, (_, i) => 1400 + 100 * (i % 4));
  // when each was raised: a loaded machine spaces them further than the 70 ms asked for
  const raisedAt = await page.evaluate(async ({ durations, kinds }) => {
    const at = [];
    for (let i = 0; i < durations.length; i++) {
      at.push(performance.now());
      window.__page.showToast(`Notice ${i + 1}`, kinds[i % 3], durations[i]);
      await new Promise((r) => setTimeout(r, 70));
    }
    return at;
  }, { durations, kinds });
  await animationsDone(page);
  const stack = await boxes(page);
  assert.deepEqual(stack.map((b) => b.text), durations.map((_, i) => `Notice ${i + 1}`));
  for (let i = 1; i < stack.length; i++) {
    assert.ok(stack[i].top >= stack[i - 1].bottom + 7, 'a gap of .5rem between toasts');
  }
  assert.ok(stack.every((b) => b.kind.includes('toast')));
  const viewport = page.viewportSize();
  assert.ok(Math.abs(stack.at(-1).bottom - (viewport.height - 16)) < 1.5, 'newest 1rem above the bottom');
  assert.ok(stack.every((b) => Math.abs(b.right - (viewport.width - 16)) < 1.5), '1rem from the right');
  await screenshot(page, 'toasts-stacked');

  await page.waitForFunction(() => !document.querySelector('.toast'));
  const seen = await page.evaluate(() => window.__seen);
  durations.forEach((d, i) => {
    const s = seen[`Notice ${i + 1}`];
    const life = s.out - raisedAt[i];
    // removed after its timer and the 160 ms fade; the upper bound leaves room for a busy machine
    assert.ok(life >= d + 140 && life < d + 2500, `Notice ${i + 1} lived ${life} ms for ${d}`);
  });
  await page.close();
});

test('a long toast outlives a later short one without moving sideways or replaying its entrance', async () => {
  const page = await open();
  await page.evaluate(() => {
    window.__page.showToast('Downloading update …', 'info', 2400);
    window.__page.showToast('Saved', 'success', 900);
    window.__page.showToast('Saved', 'success', 1200);
  });
  await animationsDone(page);
  const [long] = await boxes(page);
  await page.evaluate(() => {
    window.__longToast = document.querySelector('.toast');
    window.__longToast.getAnimations().forEach((a) => a.finish());
  });
  await page.waitForFunction(() => document.querySelectorAll('.toast').length === 1); // both short ones are gone
  const left = await boxes(page);
  assert.deepEqual(left.map((b) => b.text), ['Downloading update …']);
  assert.equal(left[0].right, long.right, 'no sideways move');
  const same = await page.evaluate(() => ({
    same: document.querySelector('.toast') === window.__longToast,
    running: window.__longToast.getAnimations().filter((a) => a.playState === 'running').length,
    opacity: getComputedStyle(window.__longToast).opacity,
  }));
  assert.deepEqual(same, { same: true, running: 0, opacity: '1' });
  await page.waitForFunction(() => !document.querySelector('.toast'));
  await page.close();
});

// Reading a computed style at its entrance would force a style and layout pass over all that
// is new in the page at that moment (the rectangles of a layout just opened, with "Loaded").
test('a toast slides in from the right without asking for any computed style', async () => {
  const page = await open();
  const seen = await page.evaluate(async () => {
    const asked = [];
    const real = window.getComputedStyle;
    window.getComputedStyle = function (el, ...rest) {
      asked.push(el?.className ?? String(el));
      return real.call(this, el, ...rest);
    };
    window.__page.showToast('Loaded lobby.sig', 'success', 3000);
    const animation = await new Promise((resolve) => {
      const check = () => {
        const a = document.querySelector('.toast')?.getAnimations()[0];
        if (a) resolve(a);
        else requestAnimationFrame(check);
      };
      check();
    });
    window.getComputedStyle = real;
    const frames = animation.effect.getKeyframes();
    // the page's style sheet may write a shift along x as translate(); both forms are the same move
    const pick = (f) => ({ transform: f.transform.replace(/^translate\(([^,]*)\)$/, 'translateX($1)'), opacity: Number(f.opacity) });
    return { asked, first: pick(frames[0]), last: pick(frames.at(-1)), duration: animation.effect.getTiming().duration };
  });
  assert.deepEqual(seen.asked.filter((c) => String(c).includes('toast')), []);
  assert.deepEqual(seen.first, { transform: 'translateX(24px)', opacity: 0 });
  assert.deepEqual(seen.last, { transform: 'translateX(0px)', opacity: 1 });
  assert.equal(seen.duration, 200);
  await page.waitForFunction(() => document.querySelector('.toast')?.getAnimations().length === 0);
  await screenshot(page, 'toast-settled');
  await page.close();
});

test('with the players drawer open, a toast sits clear of it and "+ Add Player" takes a real click', async () => {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 800 } });
  await installFakeBackend(page, {
    load_settings: { players: [{ id: 'p-1', name: 'Lobby', ip: '', https: false, dwsUsername: 'admin', dwsPassword: '' }] },
    check_update: { available: false, current: '35.0907', latest: '', url: '', sha256: '' },
  });
  await page.goto(env.server.url + '/index.html');
  await page.waitForFunction(() => !document.querySelector('.splash') && document.querySelector('#designer-toolbar'));
  await page.getByRole('button', { name: 'Players' }).click();
  await page.getByRole('button', { name: 'Save' }).click();
  await page.locator('.toast', { hasText: 'Saved Lobby' }).waitFor();
  await animationsDone(page); // the entrance is over
  const geometry = await page.evaluate(() => {
    const box = (sel) => document.querySelector(sel).getBoundingClientRect().toJSON();
    return { toast: box('.toast'), drawer: box('.drawer'), add: box('.add-btn') };
  });
  assert.ok(geometry.toast.right <= geometry.drawer.left - 15, `toast ${JSON.stringify(geometry.toast)} clear of the drawer`);
  assert.ok(Math.abs(geometry.toast.bottom - (800 - 16)) < 1.5, 'still 1rem above the bottom');
  // Where the toast sat before it moved clear: the button's right end.
  const before = await page.locator('.player-row').count();
  await page.mouse.click(geometry.add.right - 40, geometry.add.top + geometry.add.height / 2);
  assert.equal(await page.locator('.toast', { hasText: 'Saved Lobby' }).count(), 1, 'clicked while the toast showed');
  await page.waitForFunction((n) => document.querySelectorAll('.player-row').length === n + 1, before);
  await screenshot(page, 'toasts-beside-drawer');

  // Closed, the drawer leaves the corner to the toasts again.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.drawer'));
  await page.evaluate(() => window.__page.showToast('After', 'info', 2000));
  // its entrance starts once it is drawn: only then can the wait for its end see it
  await page.locator('.toast', { hasText: 'After' }).waitFor();
  await frames(page);
  await animationsDone(page);
  const after = await page.locator('.toast', { hasText: 'After' }).boundingBox();
  assert.ok(Math.abs(after.x + after.width - (1280 - 16)) < 1.5);
  await page.close();
});
