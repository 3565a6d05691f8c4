// The RSS ticker page script of a generated program, run in Chromium against feeds served
// on 127.0.0.1, with the page's clock under the test's control.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { serve, launch, screenshot } from './support.js';
import { compile, baseDesign } from '../brs/harness.js';

let server, browser;
let feeds = {};     // path -> { status, body } or a function giving one
let fetches = {};   // path -> count
const arrivals = new EventEmitter();  // 'fetch' with the path, as each request arrives

// Resolves once the server has had n requests for path.
const fetched = (path, n) => new Promise((resolve) => {
  const check = () => ((fetches[path] ?? 0) >= n ? resolve() : arrivals.once('fetch', check));
  check();
});

// Fetches after the first wait until the test lets them through (lapDone), so the last item
// of a lap stays up until the test has seen it.
const laps = {};  // path -> { opened, open }
const lap = (path) => (laps[path] ??= (() => {
  let open;
  const opened = new Promise((r) => { open = r; });
  return { opened, open };
})());
const lapDone = (path) => lap(path).open();
const heldAfterFirst = (body) => (n) => ({ status: 200, body, held: n > 1 });

before(async () => {
  server = await serve(undefined, (req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/blank') {
      res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><html><head></head><body></body></html>');
      return true;
    }
    if (url.pathname.startsWith('/feeds/')) {
      fetches[url.pathname] = (fetches[url.pathname] ?? 0) + 1;
      arrivals.emit('fetch', url.pathname);
      let f = feeds[url.pathname] ?? { status: 404, body: '' };
      if (typeof f === 'function') f = f(fetches[url.pathname]);
      const answer = () => res.writeHead(f.status, { 'content-type': 'application/xml' }).end(f.body);
      if (f.held) lap(url.pathname).opened.then(answer);
      else answer();
      return true;
    }
    if (url.pathname.startsWith('/img/')) {
      res.writeHead(200, { 'content-type': 'image/svg+xml' })
        .end('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#3a7"/></svg>');
      return true;
    }
    return false;
  });
  browser = await launch();
});
after(async () => {
  for (const g of Object.values(laps)) g.open();
  await browser?.close();
  await server?.close();
});

const esc = (s) => s.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

function rss(items, { title = 'Local News', image = '' } = {}) {
  return `<?xml version="1.0"?><rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel>
<title>${title}</title>${image ? `<image><url>${image}</url></image>` : ''}
${items.map((it) => `<item><title>${esc(it.title)}</title><description>${esc(it.description ?? '')}</description>${
    it.enclosure ? `<enclosure url="${it.enclosure}" type="image/png"/>` : ''}${
    it.media ? `<media:content url="${it.media}"/>` : ''}</item>`).join('\n')}
</channel></rss>`;
}

const numbered = (n) => Array.from({ length: n }, (_, i) => ({ title: `Item ${i + 1}`, description: `Lead ${i + 1}` }));

// The page script exactly as the compiler embeds it for one RSS widget.
function tickerScript(widget) {
  const script = compile(baseDesign({
    widgets: [{ id: 'w', kind: 'rss', x: 0, y: 0, width: 800, height: 300, ...widget }],
  }));
  const m = /^ {8}javascript_injection: \{ document_creation: \[\{ source: "(.*)" \}\] \}$/m.exec(script);
  assert.ok(m, 'ticker injection line');
  return m[1];
}

async function open(widget, { clock = true } = {}) {
  const page = await browser.newPage({ viewport: { width: 800, height: 300 } });
  page.on('pageerror', (e) => assert.fail(`page error: ${e.message}`));
  if (clock) {
    // Time stands still until the test moves it.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  // The feed addresses the page has asked for, at the moment it asks.
  await page.addInitScript(() => {
    window.__fetched = [];
    const fetch = window.fetch;
    window.fetch = (input, ...rest) => {
      window.__fetched.push(String(input?.url ?? input));
      return fetch(input, ...rest);
    };
  });
  await page.addInitScript(tickerScript(widget));
  await page.goto(`${server.url}/blank`);
  return page;
}

const askedFor = (page, name) => page.evaluate((n) => window.__fetched.filter((u) => u.endsWith(`/feeds/${n}`)).length, name);

// Asks the page again and again: waitForFunction polls by the page's timers, which stand still
// under the test's clock. Each round trip paces the next; the bound only ends a hang.
async function until(page, fn, arg) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${fn}`);
  }
}

const state = (page) => page.evaluate(() => {
  const q = (id) => document.getElementById(id);
  const shown = (id) => getComputedStyle(q(id)).display !== 'none';
  return {
    rootClass: q('rss-root').className,
    root: shown('rss-root'),
    status: shown('rss-status') ? q('rss-status').textContent : null,
    title: q('rss-title').textContent,
    lead: q('rss-lead').textContent,
    image: shown('rss-img') ? q('rss-img').getAttribute('src') : null,
    source: q('rss-source-name').textContent,
    logo: shown('rss-source-logo') ? q('rss-source-logo').getAttribute('src') : null,
  };
});

const feedUrl = (name) => `${server.url}/feeds/${name}`;
const titleIs = (page, t) => until(page, (x) => document.getElementById('rss-title')?.textContent === x, t);

test('items show one at a time, with picture, source name and logo', async () => {
  feeds['/feeds/a.xml'] = heldAfterFirst(rss([
    { title: 'First', description: '<p>Hello <b>world</b></p>', enclosure: '/img/one.svg' },
    { title: 'Second', description: 'Plain', media: '/img/two.svg' },
    { title: 'Third', description: 'Pic <img src="/img/three.svg"> inline' },
  ], { image: '/img/logo.svg' }));
  const page = await open({ url: feedUrl('a.xml'), intervalSeconds: 2 });
  await titleIs(page, 'First');
  assert.deepEqual(await state(page), {
    rootClass: 'rss-top', root: true, status: null, title: 'First', lead: 'Hello world',
    image: '/img/one.svg', source: 'Local News', logo: '/img/logo.svg',
  });
  await screenshot(page, 'rss-ticker-top');
  await page.clock.runFor(1999);
  assert.equal((await state(page)).title, 'First');
  await page.clock.runFor(1);
  assert.deepEqual([(await state(page)).title, (await state(page)).image], ['Second', '/img/two.svg']);
  const before = fetches['/feeds/a.xml'];
  await page.clock.runFor(2000);
  const third = await state(page);
  assert.deepEqual([third.title, third.lead, third.image], ['Third', 'Pic inline', '/img/three.svg']);
  // The last item of a lap fetches the feed again, and the lap starts over.
  await fetched('/feeds/a.xml', before + 1);
  lapDone('/feeds/a.xml');
  await titleIs(page, 'First');
  assert.equal(fetches['/feeds/a.xml'], before + 1);
  await page.close();
});

test('at most twelve items of a longer feed', async () => {
  feeds['/feeds/twenty.xml'] = heldAfterFirst(rss(numbered(20)));
  const page = await open({ url: feedUrl('twenty.xml'), intervalSeconds: 0 });
  await titleIs(page, 'Item 1');
  const seen = [];
  for (let i = 0; i < 11; i++) {
    await page.clock.runFor(1000);
    seen.push((await state(page)).title);
  }
  assert.deepEqual(seen, numbered(12).slice(1).map((x) => x.title));
  lapDone('/feeds/twenty.xml');
  await titleIs(page, 'Item 1');
  await page.close();
});

test('the feed is fetched again every ten minutes', async () => {
  feeds['/feeds/hourly.xml'] = { status: 200, body: rss(numbered(3)) };
  fetches['/feeds/hourly.xml'] = 0;
  const page = await open({ url: feedUrl('hourly.xml'), intervalSeconds: 3600 });
  await titleIs(page, 'Item 1');
  await page.clock.runFor(599999);
  assert.equal(await askedFor(page, 'hourly.xml'), 1);
  assert.equal(fetches['/feeds/hourly.xml'], 1);
  await page.clock.runFor(1);
  await until(page, () => window.__fetched.filter((u) => u.endsWith('/feeds/hourly.xml')).length === 2);
  await fetched('/feeds/hourly.xml', 2);
  assert.equal(fetches['/feeds/hourly.xml'], 2);
  await page.close();
});

test('picture locations set the layout class; none shows no picture', async (t) => {
  feeds['/feeds/pic.xml'] = { status: 200, body: rss([{ title: 'P', description: 'd', enclosure: '/img/p.svg' }]) };
  for (const loc of ['none', 'left', 'top', 'right', 'background']) {
    await t.test(loc, async () => {
      const page = await open({ url: feedUrl('pic.xml'), pictureLocation: loc, bottomMarginPx: -1 });
      await titleIs(page, 'P');
      const s = await state(page);
      assert.equal(s.rootClass, `rss-${loc}`);
      assert.equal(s.image, loc === 'none' ? null : '/img/p.svg');
      const text = await page.evaluate(() => {
        const cs = getComputedStyle(document.getElementById('rss-text'));
        const root = getComputedStyle(document.getElementById('rss-root'));
        return { margin: cs.marginBottom, justify: cs.justifyContent, rootJustify: root.justifyContent };
      });
      assert.equal(text.margin, '0px');
      if (loc === 'left' || loc === 'right') assert.equal(text.justify, 'center');
      if (loc === 'none') assert.equal(text.rootJustify, 'center');
      await screenshot(page, `rss-ticker-${loc}`);
      await page.close();
    });
  }
});

test('the bottom margin stands above the bottom edge unless the text is centred', async () => {
  feeds['/feeds/m.xml'] = { status: 200, body: rss([{ title: 'M', description: 'd' }]) };
  const page = await open({ url: feedUrl('m.xml'), pictureLocation: 'none', bottomMarginPx: 30 });
  await titleIs(page, 'M');
  const r = await page.evaluate(() => {
    const root = document.getElementById('rss-root');
    return { margin: getComputedStyle(document.getElementById('rss-text')).marginBottom,
      justify: getComputedStyle(root).justifyContent };
  });
  assert.deepEqual(r, { margin: '30px', justify: 'flex-end' });
  await page.close();
});

test('feed text is inserted as text, never as markup', async () => {
  feeds['/feeds/evil.xml'] = { status: 200, body: rss([{
    title: '<img src=x onerror="window.__ran=1">Headline',
    description: '<img src="/nope" onerror="window.__ran=2">Calm <i>text</i><svg onload="window.__ran=3"></svg>',
  }]) };
  const page = await open({ url: feedUrl('evil.xml') }, { clock: false });
  await until(page, () => document.getElementById('rss-lead')?.textContent === 'Calm text');
  // the picture's request has failed, so handlers on markup of the same addresses had their turn
  await until(page, () => document.getElementById('rss-img').complete);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const s = await state(page);
  assert.equal(s.title, '<img src=x onerror="window.__ran=1">Headline');
  assert.equal(s.image, '/nope');
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.evaluate(() => document.querySelectorAll('script, #rss-root img:not(#rss-img):not(#rss-source-logo)').length), 0);
  await page.close();
});

test('status texts: loading, no items; a failed load hides the widget', async () => {
  let release;
  const gate = new Promise((r) => { release = r; });
  feeds['/feeds/slow.xml'] = { status: 200, body: rss([]) };
  const page = await browser.newPage({ viewport: { width: 800, height: 300 } });
  await page.route('**/feeds/slow.xml', async (route) => { await gate; await route.continue(); });
  await page.addInitScript(tickerScript({ url: feedUrl('slow.xml') }));
  await page.goto(`${server.url}/blank`);
  await until(page, () => document.getElementById('rss-status')?.textContent === 'Loading...');
  assert.equal((await state(page)).root, false);
  release();
  await until(page, () => document.getElementById('rss-status').textContent === 'No items in feed');
  assert.equal((await state(page)).status, 'No items in feed');
  await page.close();

  for (const bad of [{ status: 500, body: rss(numbered(2)) }, { status: 200, body: '<rss><channel>' }]) {
    feeds['/feeds/bad.xml'] = bad;
    const p = await open({ url: feedUrl('bad.xml') }, { clock: false });
    await until(p, () => getComputedStyle(document.getElementById('rss-status')).display === 'none');
    const s = await state(p);
    assert.deepEqual([s.root, s.status], [false, null]);
    await p.close();
  }
});

test('a refresh that fails after a good load hides the widget', async () => {
  feeds['/feeds/flaky.xml'] = (n) => (n === 1 ? { status: 200, body: rss(numbered(3)) } : { status: 503, body: '' });
  fetches['/feeds/flaky.xml'] = 0;
  const page = await open({ url: feedUrl('flaky.xml'), intervalSeconds: 60 });
  await titleIs(page, 'Item 1');
  await page.clock.runFor(600000);
  await until(page, () => getComputedStyle(document.getElementById('rss-root')).display === 'none');
  assert.equal((await state(page)).status, null);
  await page.close();
});

test('feed URL messages: empty hides, another URL loads that feed, others are ignored', async () => {
  feeds['/feeds/one.xml'] = { status: 200, body: rss([{ title: 'One' }]) };
  feeds['/feeds/two.xml'] = { status: 200, body: rss([{ title: 'Two' }], { title: 'Other Source' }) };
  const page = await open({ url: feedUrl('one.xml') }, { clock: false });
  await titleIs(page, 'One');
  const post = (data) => page.evaluate((d) => window.postMessage(d, '*'), data);
  await post({ source: 'vizevodede-vodez', type: 'variables', data: { feedUrl: '' } });
  await until(page, () => getComputedStyle(document.getElementById('rss-root')).display === 'none');
  for (const ignored of [
    { source: 'other', type: 'variables', data: { feedUrl: feedUrl('two.xml') } },
    { source: 'vizevodede-vodez', type: 'other', data: { feedUrl: feedUrl('two.xml') } },
    { source: 'vizevodede-vodez', type: 'variables', data: { feedUrl: 5 } },
    'vizevodede-vodez',
  ]) await post(ignored);
  // messages arrive in order: once a last one is in, the page has handled those before it
  await page.evaluate(() => new Promise((resolve) => {
    const last = (e) => {
      if (e.data !== 'test-last') return;
      window.removeEventListener('message', last);
      resolve();
    };
    window.addEventListener('message', last);
    window.postMessage('test-last', '*');
  }));
  assert.equal(await askedFor(page, 'two.xml'), 0);
  assert.equal(fetches['/feeds/two.xml'] ?? 0, 0);
  await post({ source: 'vizevodede-vodez', type: 'variables', data: { feedUrl: feedUrl('two.xml'), extra: 1 } });
  await titleIs(page, 'Two');
  const s = await state(page);
  assert.deepEqual([s.root, s.source], [true, 'Other Source']);
  await page.close();
});

test('an Atom feed takes its name from the feed title and its items from the entries', async () => {
  feeds['/feeds/atom.xml'] = heldAfterFirst(`<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom">
<title> Atom   Source </title><icon>/img/icon.svg</icon>
<entry><title>Entry one</title><summary>Sum &amp; more</summary></entry>
<entry><title>Entry two</title><content type="html">&lt;p&gt;Body&lt;/p&gt;</content></entry></feed>`);
  const page = await open({ url: feedUrl('atom.xml'), intervalSeconds: 1 });
  await titleIs(page, 'Entry one');
  let s = await state(page);
  assert.deepEqual([s.source, s.logo, s.lead], ['Atom Source', '/img/icon.svg', 'Sum & more']);
  await page.clock.runFor(1000);
  s = await state(page);
  assert.deepEqual([s.title, s.lead], ['Entry two', 'Body']);
  lapDone('/feeds/atom.xml');
  await page.close();
});
