import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { EventEmitter } from 'node:events';
import { serve, distDir, launch, installFakeBackend, screenshot, calls, frames, heldAt, release } from './support.js';

let server, browser, media;
let liveTries = 0;
const live = new EventEmitter();
const fx = (name) => `${server.url}/fx/${name}`;

before(async () => {
  // Media made here, so nothing is fetched from outside.
  media = fs.mkdtempSync(path.join(os.tmpdir(), 'zr-media-'));
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=25', '-t', '4',
    '-pix_fmt', 'yuv420p', '-c:v', 'libx264', '-profile:v', 'baseline', path.join(media, 'clip.mp4')]);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-i', path.join(media, 'clip.mp4'), '-c', 'copy', '-f', 'hls',
    '-hls_time', '1', '-hls_playlist_type', 'vod', path.join(media, 'index.m3u8')]);
  server = await serve(distDir, (req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/fx/page.html') {
      res.writeHead(200, { 'content-type': 'text/html' }).end('<body style="background:#fde68a;font:60px sans-serif">Framed page</body>');
      return true;
    }
    if (url.pathname === '/fx/deny.html') {
      res.writeHead(200, { 'content-type': 'text/html', 'x-frame-options': 'DENY' }).end('<p>no</p>');
      return true;
    }
    if (url.pathname === '/fx/live') {
      liveTries += 1;
      live.emit('try');
      res.writeHead(404).end();
      return true;
    }
    if (url.pathname.startsWith('/fx/media/')) {
      const file = path.join(media, path.basename(url.pathname));
      if (!fs.existsSync(file)) return false;
      const type = file.endsWith('.mp4') ? 'video/mp4' : file.endsWith('.m3u8') ? 'application/vnd.apple.mpegurl' : 'video/mp2t';
      res.writeHead(200, { 'content-type': type, 'access-control-allow-origin': '*' });
      fs.createReadStream(file).pipe(res);
      return true;
    }
    return false;
  });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(media, { recursive: true, force: true });
});

const widget = (over) => ({
  id: 'w-' + Math.random().toString(16).slice(2), kind: 'html', x: 0, y: 0, width: 900, height: 500, url: '',
  previewContent: true, suppressPopups: false, autoReload: false, titleFontSize: 'medium', leadFontSize: 'medium',
  intervalSeconds: 8, pictureLocation: 'top', bottomMarginPx: 0, ...over,
});
const video = (over) => ({ id: 'v-' + Math.random().toString(16).slice(2), x: 1000, y: 0, width: 800, height: 450,
  sourceUrl: '', aspectRatio: 'free', previewContent: true, ...over });

function project({ widgets = [], videos = [], background, layoutMode = 'neither' }) {
  return {
    design: {
      id: 'd-1', name: 'p', targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p',
      background: background ?? { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' },
      overlay: { kind: 'image', imagePath: '', htmlUrl: '', x: 720, y: 405, width: 480, height: 270 },
      layoutMode, widgets, videos,
    },
    path: '/tmp/p.sig',
  };
}

// Opens the page and loads a project through the File menu.
async function openWith(proj, answers = {}) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await installFakeBackend(page, { load_settings: {}, load_max_video_player: 2, load_project: proj, ...answers });
  const requested = [];
  page.on('request', (r) => requested.push(r.url()));
  await page.goto(server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await page.waitForSelector('text=Loaded p');
  return { page, requested };
}

test('a page that forbids framing shows the notice; an allowed one is framed, sandboxed, without pointer', async () => {
  const { page } = await openWith(project({ widgets: [widget({ url: fx('deny.html') }), widget({ url: fx('page.html'), x: 960 })] }), {
    check_frame_embeddable: { byArg: 'url', values: { [fx('deny.html')]: { blocked: true, reason: 'X-Frame-Options: DENY' } },
      otherwise: { blocked: false, reason: '' } },
  });
  await page.getByText('Site blocks iFrames').waitFor();
  const frame = page.locator('iframe[src$="/fx/page.html"]');
  await frame.waitFor({ state: 'attached' });
  assert.equal(await frame.getAttribute('sandbox'), 'allow-scripts allow-same-origin allow-forms');
  assert.equal(await frame.evaluate((f) => getComputedStyle(f).pointerEvents), 'none');
  await frames(page);
  await screenshot(page, 'previews-framing');
  await page.close();
});

test('a javascript: background address runs nothing and shows no frame', async () => {
  const { page } = await openWith(project({
    layoutMode: 'background',
    background: { kind: 'html', color: '#000000', imagePath: '', mode: 3, htmlUrl: 'javascript:parent.__pwned=1' },
    widgets: [widget({ url: 'data:text/html,<script>parent.__pwned=2</script>' })],
  }));
  // the widget's preview is in place: a frame it ran would have run by now
  await page.locator('.rect').first().waitFor();
  await frames(page);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('iframe').count(), 0);
  assert.ok((await calls(page)).every((c) => c.cmd !== 'check_frame_embeddable'));
  await page.close();
});

test('a feed rotates at its interval, refetches at the last item, and shows text as text', async () => {
  const feed = {
    sourceName: 'Local News', sourceLogo: '',
    items: [
      { title: 'First <img src=x onerror="parent.__pwned=3">', lead: 'one', image: '' },
      { title: 'Second', lead: 'two', image: 'javascript:alert(1)' },
      { title: 'Third', lead: 'three', image: '' },
    ],
  };
  // The first fetch and the lap's refetch are each held until the test has seen the page ask.
  const { page } = await openWith(project({ widgets: [widget({ kind: 'rss', url: fx('feed.xml'), intervalSeconds: 1 })] }), {
    preview_rss_feed: { gate: 'first', ok: feed },
  });
  await heldAt(page, 'first');
  await page.evaluate((lap) => { window.__answers.preview_rss_feed = lap; }, { gate: 'lap', ok: feed });
  await release(page, 'first');
  await page.getByText('First <img', { exact: false }).waitFor();
  await page.getByText('Second').waitFor();
  assert.equal(await page.locator('.rss img').count(), 0, 'a javascript: picture is not shown');
  await page.getByText('Third').waitFor();
  await heldAt(page, 'lap');
  await page.waitForFunction(() => window.__calls.filter((c) => c.cmd === 'preview_rss_feed').length === 2);
  await release(page, 'lap');
  await page.getByText('First <img', { exact: false }).waitFor();
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  const fetches = (await calls(page)).filter((c) => c.cmd === 'preview_rss_feed');
  assert.deepEqual(fetches[0].args, { feedUrl: fx('feed.xml') });
  await screenshot(page, 'previews-feed');
  await page.close();
});

test('HLS and MP4 play, rtsp shows the placeholder, and the stream players load only for video', async () => {
  const plain = await openWith(project({ widgets: [widget({ url: fx('page.html') })] }), { check_frame_embeddable: { blocked: false, reason: '' } });
  await plain.page.locator('iframe[src$="/fx/page.html"]').waitFor({ state: 'attached' });
  await frames(plain.page);
  assert.ok(!plain.requested.some((u) => /\/assets\/(hls|mpegts)-/.test(u)), 'no stream player chunk without video previews');
  await plain.page.close();

  const { page, requested } = await openWith(project({
    videos: [video({ sourceUrl: fx('media/index.m3u8?x=1'), x: 0 }), video({ sourceUrl: fx('media/clip.mp4') })],
  }), { load_max_video_player: 3 });
  await page.waitForFunction(() => [...document.querySelectorAll('video')].length === 2 &&
    [...document.querySelectorAll('video')].every((v) => v.currentTime > 0.2));
  assert.ok(requested.some((u) => /\/assets\/hls-/.test(u)), 'the HLS player was loaded on demand');
  await screenshot(page, 'previews-video');
  await page.close();

  const rtsp = await openWith(project({ videos: [video({ sourceUrl: 'rtsp://127.0.0.1/cam' })] }));
  await rtsp.page.getByText('No Preview available').waitFor();
  assert.ok(!rtsp.requested.some((u) => /\/assets\/(hls|mpegts)-/.test(u)));
  await rtsp.page.close();
});

// Marks the preview elements on the page so a re-created one is told from the one that stayed,
// and counts the video's restarts.
async function markPreviews(page) {
  await page.evaluate(() => {
    window.__marks = { frames: [...document.querySelectorAll('iframe')], video: document.querySelector('video'),
      title: document.querySelector('.rss .title'), loads: 0, loading: 0 };
    window.__marks.video.addEventListener('emptied', () => (window.__marks.loads += 1));
    new MutationObserver(() => {
      if (document.body.textContent.includes('Loading feed…')) window.__marks.loading += 1;
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

async function previewState(page) {
  return page.evaluate(() => ({
    framesKept: window.__marks.frames.every((f) => f.isConnected),
    frames: document.querySelectorAll('iframe').length,
    videoKept: window.__marks.video.isConnected && window.__marks.video === document.querySelector('video'),
    videoResets: window.__marks.loads,
    titleKept: window.__marks.title.isConnected,
    loadingShown: window.__marks.loading,
    checks: window.__calls.filter((c) => c.cmd === 'check_frame_embeddable').length,
    fetches: window.__calls.filter((c) => c.cmd === 'preview_rss_feed').length,
  }));
}

async function drag(page, locator, dx, dy, where = { x: 12, y: 40 }) {
  const b = await locator.boundingBox();
  await page.mouse.move(b.x + where.x, b.y + where.y);
  await page.mouse.down();
  await page.mouse.move(b.x + where.x + dx, b.y + where.y + dy, { steps: 6 });
  await page.mouse.up();
}

test('previews keep running while rectangles move and resize; an interval change restarts the timer only; a URL change resets', async () => {
  const feed = { sourceName: 'Local', sourceLogo: '', items: [1, 2, 3].map((n) => ({ title: `Item ${n}`, lead: '', image: '' })) };
  const { page, requested } = await openWith(project({
    layoutMode: 'background',
    background: { kind: 'html', color: '#000000', imagePath: '', mode: 3, htmlUrl: fx('page.html?bg') },
    widgets: [
      widget({ id: 'w-html', url: fx('page.html?w'), x: 0, y: 0, width: 600, height: 300 }),
      widget({ id: 'w-rss', kind: 'rss', url: fx('feed.xml'), x: 0, y: 600, width: 600, height: 400, intervalSeconds: 60 }),
      widget({ id: 'w-idle', previewContent: false, x: 1300, y: 700, width: 500, height: 300 }),
    ],
    videos: [video({ sourceUrl: fx('media/clip.mp4'), x: 700, y: 0, width: 500, height: 280 })],
  }), { check_frame_embeddable: { blocked: false, reason: '' }, preview_rss_feed: feed, load_max_video_player: 3 });
  await page.getByText('Item 1').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('iframe').length === 2 && document.querySelector('video').currentTime > 0.2);
  await markPreviews(page);
  const framed = () => requested.filter((u) => u.includes('/fx/page.html')).length;
  const framedBefore = framed();
  assert.equal(framedBefore, 2);
  const steady = { framesKept: true, frames: 2, videoKept: true, videoResets: 0, titleKept: true, loadingShown: 0, checks: 2, fetches: 1 };
  assert.deepEqual(await previewState(page), steady);

  const rect = (name) => page.getByRole('button', { name, exact: true });
  await drag(page, rect('html2'), 40, -30);
  assert.deepEqual(await previewState(page), steady, 'an unrelated widget dragged');
  await drag(page, rect('rss1'), 60, -20);
  await drag(page, rect('html1'), 30, 30);
  await drag(page, rect('video1'), -20, 40);
  // Handles show on the selected rectangle only.
  await rect('rss1').click();
  const se = await rect('rss1').locator('[data-handle="se"]').boundingBox();
  await drag(page, page.locator('body'), 50, 30, { x: se.x + se.width / 2, y: se.y + se.height / 2 });
  await frames(page);
  assert.deepEqual(await previewState(page), steady, 'the previews\' own rectangles moved and resized');
  assert.equal(framed(), framedBefore, 'no framed page loaded again');

  // The RSS widget is selected since its resize; a shorter interval rotates soon, without a fetch.
  const interval = page.getByLabel('Interval (seconds)');
  await interval.fill('3');
  await interval.press('Enter');
  await page.getByText('Item 2').waitFor();
  assert.deepEqual(await previewState(page), steady, 'an interval change only restarts the timer');

  const feedUrl = page.getByLabel('Feed URL');
  await feedUrl.fill(fx('other.xml'));
  await feedUrl.press('Enter');
  await page.getByText('Item 1').waitFor();
  const after = await previewState(page);
  assert.equal(after.fetches, 2);
  assert.ok(after.loadingShown > 0, 'a new feed URL shows "Loading feed…" again');
  assert.deepEqual((await calls(page)).filter((c) => c.cmd === 'preview_rss_feed').at(-1).args, { feedUrl: fx('other.xml') });
  await page.close();
});

test('a "background" picture covers the whole RSS widget on black, with the text at its foot', async () => {
  const picture = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#2563eb"/></svg>');
  const feed = { sourceName: 'Local', sourceLogo: '', items: [{ title: 'Pictured', lead: 'Lead', image: picture }] };
  const { page } = await openWith(project({
    widgets: [widget({ kind: 'rss', url: fx('feed.xml'), pictureLocation: 'background', x: 100, y: 100, width: 960, height: 540 })],
  }), { preview_rss_feed: feed });
  await page.waitForFunction(() => document.querySelector('.rss img.pic')?.complete);
  const layout = await page.evaluate(() => {
    const box = document.querySelector('.rss');
    const pic = box.querySelector('img.pic');
    const text = box.querySelector('.text');
    // Laid out in design pixels inside the scaled stage.
    const rel = (el) => ({ left: el.offsetLeft, top: el.offsetTop, width: el.offsetWidth, height: el.offsetHeight });
    return { box: rel(box), pic: rel(pic), text: rel(text), fit: getComputedStyle(pic).objectFit,
      background: getComputedStyle(box).backgroundColor,
      radius: getComputedStyle(pic).borderTopLeftRadius };
  });
  // The preview fills the rectangle inside its border.
  assert.ok(layout.box.width > 940 && layout.box.height > 520, JSON.stringify(layout.box));
  assert.deepEqual(layout.pic, { left: 0, top: 0, width: layout.box.width, height: layout.box.height });
  assert.deepEqual([layout.fit, layout.background, layout.radius], ['cover', 'rgb(0, 0, 0)', '0px']);
  assert.equal(layout.text.top + layout.text.height, layout.box.height, 'the text box sits at the foot');
  assert.equal(layout.text.width, layout.box.width);
  await screenshot(page, 'previews-rss-background');
  await page.close();
});

test('a failing MPEG-TS source is retried every 2 s without writing to the console', async () => {
  const { page } = await openWith(project({ videos: [video({ sourceUrl: fx('live') })] }), {
    check_update: { available: false, current: '35.0907', latest: '', url: '', sha256: '' },
  });
  const written = [];
  // The browser's own line about the failed request is no script's and cannot be silenced.
  page.on('console', (m) => !m.text().startsWith('Failed to load resource') && written.push(`${m.type()}: ${m.text()}`));
  const from = liveTries;
  await page.waitForFunction(() => document.querySelector('video'));
  const t0 = Date.now();
  await new Promise((resolve) => {
    const check = () => (liveTries - from >= 4 ? resolve() : live.once('try', check));
    check();
  });
  assert.ok(Date.now() - t0 < 30000, `only ${liveTries - from} tries in 30 s`);
  assert.ok(Date.now() - t0 > 4000, 'tries wait 2 s apart');
  assert.deepEqual(written, []);
  await page.close();
});
