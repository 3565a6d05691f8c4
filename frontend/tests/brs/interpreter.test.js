// The REST and live-variable branches of generated scripts, run in the BrightScript
// interpreter against fake player objects and scripted events.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { compile, run, baseDesign, http } from './harness.js';

// What an injected script posts to the page's window.
function posted(call) {
  const [target, script] = call.split(/\.InjectJavaScript (.*)/s);
  const messages = [];
  new Function('window', script)({ postMessage: (data, origin) => messages.push({ data, origin }) });
  return { target, messages };
}

const widget = (kind, url, x, y, width, height, extra = {}) => ({ id: 'w', kind, url, x, y, width, height, ...extra });
const video = (sourceUrl, x = 0, y = 0, width = 640, height = 360) => ({ id: 'v', x, y, width, height, sourceUrl });

let landscape;
before(() => {
  landscape = compile(baseDesign({
    widgets: [widget('html', 'https://h/', 10, 20, 200, 100), widget('rss', 'https://f/', 0, 500, 400, 300)],
    videos: [video('rtsp://127.0.0.1/one')],
  }));
});

const TARGETS = ['html1', 'rss1', 'video1', 'background', 'overlay', 'display'];

test('a request without parameters lists every target and nothing else', async () => {
  const [, ev] = await run(landscape, [http({})]);
  assert.deepEqual(ev.response, {
    status: 200,
    headers: ['Content-Type: application/json'],
    body: { applied: [], ignored: [], targets: TARGETS },
  });
  assert.deepEqual(ev.calls, []);
});

test('single requests: applied and ignored keys and what reaches the player', async (t) => {
  const cases = [
    { params: { display: 'off' }, applied: ['display'],
      calls: ['cecInterface.SendRawMessage 4036', 'Sleep 1000', 'vm.SetPowerSaveMode "hdmi 1" true'] },
    { params: { display: 'on' }, applied: ['display'],
      calls: ['vm.SetPowerSaveMode "hdmi 1" false', 'Sleep 1000', 'cecInterface.SendRawMessage 400D'] },
    { params: { display: 'standby' }, ignored: ['display'] },
    { params: { html1_show: 'yes' }, ignored: ['html1_show'] },
    { params: { html1: 'https://new/', html1_show: 'false' }, applied: ['html1', 'html1_show'],
      calls: ['html1.SetUrl "https://new/"', 'html1.Show', 'html1.Hide'] },
    { params: { html1_show: 'false', video1_y: '5', html1: 'https://new/' }, applied: ['html1', 'html1_show', 'video1_y'],
      calls: ['html1.SetUrl "https://new/"', 'html1.Show', 'html1.Hide', 'video1.SetRectangle 0,5,640,360'] },
    { params: { html1: '' }, applied: ['html1'], calls: ['html1.Hide'] },
    { params: { html1: 5 }, ignored: ['html1'] },
    { params: { rss1: '' }, applied: ['rss1'], calls: ['rss1.Hide'] },
    { params: { rss1_show: 'false' }, applied: ['rss1_show'], calls: ['rss1.Hide'] },
    { params: { video1: '' }, applied: ['video1'], calls: ['video1.Stop', 'video1.Hide'] },
    { params: { video1: 'bad:stream' }, ignored: ['video1'], calls: ['video1.Stop'] },
    { params: { video1: 'rtsp://127.0.0.1/two' }, applied: ['video1'],
      calls: ['video1.Stop', 'video1.PlayFile "rtsp://127.0.0.1/two" "noloop"', 'video1.Show'] },
    { params: { html1_width: '0' }, applied: ['html1_width'] },
    { params: { html1_x: '100' }, applied: ['html1_x'], calls: ['html1.SetRectangle 100,20,200,100'] },
    { params: { html1_x: '-30', html1_height: '50' }, applied: ['html1_x', 'html1_height'],
      calls: ['html1.SetRectangle -30,20,200,50'] },
    { params: { background: '#ff0000' }, applied: ['background'],
      calls: ['bgHtml.SetUrl "data:text/html,<body style=background:%23ff0000></body>"', 'bgImg.Hide', 'bgHtml.Show'] },
    { params: { background: 'hsl(0 100% 50%)' }, applied: ['background'],
      calls: ['bgHtml.SetUrl "data:text/html,<body style=background:hsl(0 100%25 50%25)></body>"', 'bgImg.Hide', 'bgHtml.Show'] },
    { params: { background: 'file://bg.png' }, applied: ['background'], calls: ['bgHtml.Hide', 'bgImg.Show'] },
    { params: { background: 'https://b/' }, applied: ['background'],
      calls: ['bgHtml.SetUrl "https://b/"', 'bgImg.Hide', 'bgHtml.Show'] },
    { params: { background: '' }, applied: ['background'], calls: ['bgImg.Hide', 'bgHtml.Hide'] },
    { params: { background_show: 'true' }, applied: ['background_show'], calls: ['bgImg.Show', 'bgHtml.Hide'] },
    { params: { background_show: 'false' }, applied: ['background_show'], calls: ['bgImg.Hide', 'bgHtml.Hide'] },
    { params: { overlay: '#ff0000' }, ignored: ['overlay'] },
    { params: { overlay: 'file://overlay.png' }, ignored: ['overlay'] },
    { params: { overlay: 'https://o/' }, applied: ['overlay'], calls: ['overlayHtml.SetUrl "https://o/"', 'overlayHtml.Show'] },
    { params: { overlay_show: 'true' }, ignored: ['overlay_show'] },
    { params: { overlay_show: 'false' }, applied: ['overlay_show'], calls: ['overlayHtml.Hide'] },
    { params: { background_x: '5' }, ignored: ['background_x'] },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.params), async () => {
      const [, ev] = await run(landscape, [http(c.params)]);
      assert.deepEqual(ev.response.body.applied, c.applied ?? []);
      assert.deepEqual(ev.response.body.ignored, c.ignored ?? []);
      assert.deepEqual(ev.response.body.targets, TARGETS);
      assert.deepEqual(ev.calls, c.calls ?? []);
    });
  }
});

test('a feed URL sent to one ticker is posted to that page only', async () => {
  const [, ev] = await run(landscape, [http({ rss1: 'https://other/feed' })]);
  assert.deepEqual(ev.response.body.applied, ['rss1']);
  assert.equal(ev.calls.length, 2);
  assert.deepEqual(posted(ev.calls[0]), {
    target: 'rss1',
    messages: [{ data: { source: 'vizevodede-vodez', type: 'variables', data: { feedUrl: 'https://other/feed' } }, origin: '*' }],
  });
  assert.equal(ev.calls[1], 'rss1.Show');
});

test('unrecognised keys come after the recognised ones', async () => {
  const [, ev] = await run(landscape, [http({ zzz: '1', display: 'standby', html9: 'x' })]);
  assert.equal(ev.response.body.ignored[0], 'display');
  assert.deepEqual(ev.response.body.ignored.slice(1).sort(), ['html9', 'zzz']);
});

test('parameters that are no associative array give empty lists', async () => {
  const [, ev] = await run(landscape, [http(null)]);
  assert.deepEqual(ev.response.body, { applied: [], ignored: [], targets: TARGETS });
});

test('keys of an element whose object was not created are ignored', async () => {
  const [, ev] = await run(landscape, [http({ html1: 'https://x/', html1_x: '4', html1_show: 'true', rss1_show: 'true' })],
    { fail: ['html1'] });
  assert.deepEqual(ev.response.body.applied, ['rss1_show']);
  assert.deepEqual(ev.response.body.ignored, ['html1', 'html1_show', 'html1_x']);
});

test('a stream restart plays the URL that was set last', async () => {
  const end = { type: 'roVideoEvent', code: 8, source: 'video1' };
  let evs = await run(landscape, [http({ video1: '' }), end]);
  assert.deepEqual(evs[2].calls, ['video1.Stop', 'video1.PlayFile "rtsp://127.0.0.1/one" "noloop"', 'video1.Show']);
  evs = await run(landscape, [http({ video1: 'rtsp://127.0.0.1/two' }), end, { type: 'roVideoEvent', code: 3, source: 'video1' }]);
  assert.deepEqual(evs[2].calls, ['video1.Stop', 'video1.PlayFile "rtsp://127.0.0.1/two" "noloop"', 'video1.Show']);
  assert.deepEqual(evs[3].calls, []);
  evs = await run(landscape, [http({ video1: 'bad:x' }), end]);
  assert.deepEqual(evs[2].calls[1], 'video1.PlayFile "rtsp://127.0.0.1/one" "noloop"');
});

test('only the window whose stream ended restarts, with the rotation of a portrait design', async () => {
  const script = compile(baseDesign({
    targetWidth: 1080, targetHeight: 1920, rotationDirection: '270',
    videos: [video('rtsp://127.0.0.1/a'), video('rtsp://127.0.0.1/b')],
  }));
  const evs = await run(script, [{ type: 'roVideoEvent', code: 8, source: 'video2' },
    http({ video1: 'rtsp://127.0.0.1/c' })]);
  assert.deepEqual(evs[1].calls, ['video2.Stop', 'video2.PlayFile "rtsp://127.0.0.1/b" "noloop" "rot270"', 'video2.Show']);
  assert.deepEqual(evs[2].calls, ['video1.Stop', 'video1.PlayFile "rtsp://127.0.0.1/c" "noloop" "rot270"', 'video1.Show']);
});

test('geometry keys give the native rectangle of the design', async (t) => {
  const cases = [
    { size: [1080, 1920], rot: '90', w: [0, 0, 200, 300], params: { html1_x: '100' }, rect: '0,780,300,200' },
    { size: [1080, 1920], rot: '270', w: [0, 0, 200, 300], params: { html1_x: '100' }, rect: '1620,100,300,200' },
    { size: [3840, 2160], rot: '90', w: [10, 0, 200, 300], params: { html1_width: '1001' }, rect: '5,0,500,150' },
    { size: [3840, 2160], rot: '90', w: [0, 0, 200, 300], params: { html1_x: '-3' }, rect: '-1,0,100,150' },
  ];
  for (const c of cases) {
    await t.test(`${c.size.join('x')} rot${c.rot} ${JSON.stringify(c.params)}`, async () => {
      const script = compile(baseDesign({
        targetWidth: c.size[0], targetHeight: c.size[1], rotationDirection: c.rot,
        widgets: [widget('html', 'https://h/', ...c.w)],
      }));
      const [, ev] = await run(script, [http(c.params)]);
      assert.deepEqual(ev.calls, [`html1.SetRectangle ${c.rect}`]);
    });
  }
});

test('live variables reach every widget page and an HTML background, never the overlay', async () => {
  const script = compile(baseDesign({
    background: { kind: 'html', htmlUrl: 'https://bg/' },
    overlay: { kind: 'html', htmlUrl: 'https://o/' },
    widgets: [widget('rss', 'https://f/', 0, 0, 10, 10), widget('html', 'https://h/', 0, 0, 10, 10)],
  }));
  const evs = await run(script, [
    { type: 'roDatagramEvent', text: '{"feedUrl":"https://g/","n":3}' },
    { type: 'roDatagramEvent', text: '[1,2]' },
    { type: 'roDatagramEvent', text: '5' },
    { type: 'roDatagramEvent', text: '"text"' },
    { type: 'roDatagramEvent', text: 'not json' },
  ], { fail: ['html1'] });
  const message = { data: { source: 'vizevodede-vodez', type: 'variables', data: { feedUrl: 'https://g/', n: 3 } }, origin: '*' };
  assert.deepEqual(evs[1].calls.map(posted), [
    { target: 'rss1', messages: [message] },
    { target: 'bgHtml', messages: [message] },
  ]);
  for (const ev of evs.slice(2)) assert.deepEqual(ev.calls, []);
});

test('a page load error is printed and changes nothing', async () => {
  const evs = await run(landscape, [
    { type: 'roHtmlWidgetEvent', data: { reason: 'load-error', message: 'net::ERR_NAME_NOT_RESOLVED' } },
    { type: 'roHtmlWidgetEvent', data: { reason: 'load-finished' } },
  ]);
  assert.deepEqual(evs[1].prints, ['html load-error: net::ERR_NAME_NOT_RESOLVED']);
  assert.deepEqual(evs[1].calls, []);
  assert.deepEqual(evs[2].prints, []);
});
