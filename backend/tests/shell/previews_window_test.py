"""Content previews in the real window: a web page, a feed and an HLS stream on loopback.

Runs under Xvfb. The stream is made here with ffmpeg (H.264 in MPEG-TS segments); WebKitGTK
plays it through Media Source Extensions with the GStreamer decoders. The page's script
(window_driver.py) switches the previews on in the inspector; the same script, injected into
the framed page, tells what the frame shows and tries to leave it.
"""
import http.server
import os
import sys
import tempfile
import unittest

from window_test import Home, wait_for
from window_driver import Driver, fixture_server, make_media, png

BOARD = b"""<!doctype html><title>Board</title>
<body style="margin:0;background:#fde68a;font:120px sans-serif"><h1 id="board">Harbour board</h1></body>"""


def feed(base):
    items = "".join(f"""
    <item><title>{title}</title><description>{lead}</description>
      <enclosure url="{base}/{pic}" type="image/png" length="1"/></item>""" for title, lead, pic in (
        ("Ferry leaves at noon", "The noon ferry sails on time.", "ferry.png"),
        ("Fish market opens", "Fresh catch from six o'clock.", "market.png"),
        ("Cruise ship in port", "Passengers ashore until five.", "ferry.png"),
    ))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Harbour News</title><link>{base}/</link>
  <image><url>{base}/logo.png</url><title>Harbour News</title><link>{base}/</link></image>{items}
</channel></rss>""".encode()


STEPS = r"""
const FIXTURE = 'FIXTURE_URL';
if (window !== window.top && location.origin === FIXTURE) {
  // Inside a preview frame: say what is shown, then try to take over the window.
  document.addEventListener('DOMContentLoaded', async () => {
    await report('frame', { href: location.href, text: document.body.innerText.trim() });
    try { window.top.location.href = FIXTURE + '/escape.html'; } catch (e) { await report('escape', String(e)); }
    try { window.open(FIXTURE + '/popup.html'); } catch (e) { await report('popup', String(e)); }
  });
}

const preview = () => $$('label.preview-toggle', section()).find((l) => l.textContent.trim() === 'Preview Content').querySelector('input');
const rectOf = (label) => $(`.stage .rect[aria-label="${label}"]`);
const place = (x, y, w, h) => {
  commit(input('X'), x);
  commit(input('Y'), y);
  commit(input('Width'), w);
  commit(input('Height'), h);
};
const add = async (item, label, url, at, urlField) => {
  await menu('Add', item);
  await until(label, () => rectOf(label));
  place(...at);
  commit(input(urlField), url);
  preview().click();
};
// The page has drawn what the last change did and every fetch of the feed it asked the
// program for has been answered.
const quiet = async () => {
  await frames();
  await act({ do: 'quiet' });
  await frames();
};
const placeholder = (label) => $$('.placeholder span', rectOf(label)).map((s) => s.textContent.trim());

run(async () => {
  await designer();
  await add('Add HTML', 'html1', FIXTURE + '/board.html', [0, 0, 940, 520], 'URL');
  await add('Add HTML', 'html2', FIXTURE + '/deny.html', [980, 0, 940, 240], 'URL');
  await add('Add RSS', 'rss1', FIXTURE + '/feed.xml', [0, 560, 940, 520], 'Feed URL');
  commit(input('Interval (seconds)'), 2);
  await add('Add Video', 'video1', FIXTURE + '/media/index.m3u8', [980, 280, 720, 405], 'Source link');
  await add('Add Video', 'video2', 'rtsp://127.0.0.1:8554/quay', [980, 720, 480, 270], 'Source link');
  $('.target-picker').value = '';
  $('.target-picker').dispatchEvent(new Event('change', { bubbles: true }));

  const out = {};
  const frame = await until('the frame', () => $('iframe.frame', rectOf('html1')));
  out.frame = { src: frame.getAttribute('src'), sandbox: frame.getAttribute('sandbox') };
  await until('the blocked page', () => placeholder('html2').length);
  out.denied = { placeholder: placeholder('html2'), frames: $$('iframe', rectOf('html2')).length };
  out.video2 = await until('the rtsp placeholder', () => placeholder('video2').length && placeholder('video2'));

  const title = () => { const t = $('.rss .title', rectOf('rss1')); return t && t.textContent.trim(); };
  const first = await until('the first item', title);
  const pic = $('.rss img.pic', rectOf('rss1'));
  await until('the item picture', () => pic.complete && pic.naturalWidth);
  out.feed = { first, lead: $('.rss .lead', rectOf('rss1')).textContent.trim(),
               source: $('.rss .source .name', rectOf('rss1')).textContent.trim(),
               picture: pic.getAttribute('src'), pictureWidth: pic.naturalWidth };
  out.feed.second = await until('the next item', () => title() !== first && title(), 8000);
  // Reaching the last item fetches the feed again, which starts over at the first.
  out.feed.lap = await until('the next lap', () => title() === first && title(), 8000);

  // The stream: its time runs on while the window shows it.
  const video = $('video', rectOf('video1'));
  const state = () => ({ time: video.currentTime, readyState: video.readyState, paused: video.paused,
                         error: video.error && video.error.code, width: video.videoWidth, height: video.videoHeight,
                         placeholder: placeholder('video1') });
  try {
    await until('the stream to play', () => video.currentTime > 0.3, 15000);
    // Summed over short steps (the clip loops); the test judges how far it got.
    let advanced = 0;
    let last = video.currentTime;
    await until('the stream to run on', () => {
      const now = video.currentTime;
      if (now > last) advanced += now - last;
      last = now;
      return advanced > 0.5;
    }).catch(() => {});
    out.video = { ...state(), advanced };
  } catch (e) {
    out.video = { ...state(), failed: String(e) };
  }

  // Edits of the design leave the previews running: real drags of an unrelated rectangle and
  // of the previews' own, and a new interval. Only a new address starts a preview over.
  await menu('Add', 'Background');
  button(section(), 'HTML').click();
  await until('the background URL field', () => field('URL'));
  commit(input('URL'), FIXTURE + '/backdrop.html');
  await until('the background frame', () => $('.bg-layer iframe'));
  const pick = async (label) => {
    const picker = $('.target-picker');
    picker.value = $$('option', picker).find((o) => o.textContent.trim().endsWith('— ' + label)).value;
    picker.dispatchEvent(new Event('change', { bubbles: true }));
    await until('the fields of ' + label, () => field('Interval (seconds)'));
  };
  await pick('rss1');
  commit(input('Interval (seconds)'), 60);
  // A lap's refetch that was under way has been served before the count starts.
  await quiet();
  const served = async () => {
    const seen = (await act({ do: 'seen' })).seen;
    return Object.fromEntries(['/board.html', '/backdrop.html', '/feed.xml', '/media/index.m3u8']
      .map((p) => [p, seen.filter((s) => s === p).length]));
  };
  const mark = { frames: $$('iframe'), video, resets: 0, loading: 0, before: await served() };
  video.addEventListener('emptied', () => (mark.resets += 1));
  const watch = new MutationObserver(() => {
    if ($$('.placeholder span').some((s) => s.textContent.trim() === 'Loading feed…')) mark.loading += 1;
  });
  watch.observe(document.body, { childList: true, subtree: true, characterData: true });
  const at = (label) => { const r = rectOf(label); return [r.style.left, r.style.top, r.style.width, r.style.height].join(' '); };
  const placed = ['video2', 'rss1', 'html1', 'video1'].map(at);
  const dragBy = async (from, dx, dy) => act({ do: 'drag', from, to: [from[0] + dx, from[1] + dy], steps: 6 });
  await dragBy(centre(rectOf('video2')), -40, -30);
  await dragBy(centre(rectOf('rss1')), 40, -20);
  await dragBy(centre(rectOf('html1')), 30, 20);
  await dragBy(centre(rectOf('video1')), -30, 20);
  // Handles show on the selected rectangle only.
  await pick('rss1');
  await dragBy(centre($('[data-handle="se"]', rectOf('rss1'))), 30, 20);
  commit(input('Interval (seconds)'), 45);
  // What the edits set off has run: a fetch of the feed they started is served by now.
  await quiet();
  watch.disconnect();
  const after = await served();
  out.edits = {
    moved: ['video2', 'rss1', 'html1', 'video1'].map(at).every((p, i) => p !== placed[i]),
    framesKept: mark.frames.every((f) => f.isConnected), frames: $$('iframe').length,
    videoKept: $('video', rectOf('video1')) === video, videoResets: mark.resets, loadingShown: mark.loading,
    requested: Object.fromEntries(Object.keys(after).map((p) => [p, after[p] - mark.before[p]])),
  };
  await frames();
  out.href = location.href;
  await act({ do: 'shot', name: 'previews-window.png' });
  return out;
});
"""


class PreviewsWindowTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.media = tempfile.mkdtemp(prefix="zr-media-", dir=self.home.root)
        make_media(self.media)
        self.seen = []
        self.base = fixture_server(self, self.handler())

    def handler(self):
        test = self
        pictures = {"ferry.png": png(160, 90, (40, 120, 220)), "market.png": png(160, 90, (40, 180, 90)),
                    "logo.png": png(32, 32, (250, 250, 250))}

        class Handler(http.server.BaseHTTPRequestHandler):
            def send(self, body, kind, **headers):
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                for k, v in headers.items():
                    self.send_header(k.replace("_", "-"), v)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            def do_GET(self):
                path = self.path.split("?")[0]
                test.seen.append(path)
                name = os.path.basename(path)
                if path == "/board.html":
                    self.send(BOARD, "text/html")
                elif path == "/backdrop.html":
                    self.send(b"<body style='background:#1e3a5f'></body>", "text/html")
                elif path == "/deny.html":
                    self.send(b"<p>not here</p>", "text/html", X_Frame_Options="DENY")
                elif path == "/feed.xml":
                    self.send(feed(test.base), "application/rss+xml")
                elif name in pictures:
                    self.send(pictures[name], "image/png")
                elif path.startswith("/media/") and os.path.isfile(os.path.join(test.media, name)):
                    with open(os.path.join(test.media, name), "rb") as f:
                        self.send(f.read(), "application/vnd.apple.mpegurl" if name.endswith(".m3u8") else "video/mp2t")
                else:
                    self.send_error(404)

            do_HEAD = do_GET

            def log_message(self, *args):
                pass

        return Handler

    def test_page_feed_and_stream_on_the_canvas(self):
        driver = Driver(self.home, "previews")
        self.addCleanup(driver.stop)
        driver.actions["seen"] = lambda what: {"seen": list(self.seen)}

        def quiet(what):
            # Each fetch of the feed the server has had is answered in the bridge log.
            def answered():
                asked = [c for c in self.home.calls() if c["cmd"] == "preview_rss_feed"]
                return self.seen.count("/feed.xml") <= len(asked)
            return {} if wait_for(answered, 60) else {"error": "a fetch of the feed was not answered"}
        driver.actions["quiet"] = quiet
        program = driver.start(STEPS, env={"no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"}, FIXTURE_URL=self.base)
        self.addCleanup(program.stop)
        out = driver.finish(90)

        # Moving and resizing rectangles and a new interval neither reloaded a framed page,
        # nor fetched the feed, nor started the stream over.
        self.assertEqual(out["edits"], {
            "moved": True, "framesKept": True, "frames": 2, "videoKept": True, "videoResets": 0, "loadingShown": 0,
            "requested": {"/board.html": 0, "/backdrop.html": 0, "/feed.xml": 0, "/media/index.m3u8": 0}})

        # The page in its sandboxed frame, showing its own text; it could neither take over
        # the window nor open another.
        self.assertEqual(out["frame"]["src"], self.base + "/board.html")
        self.assertNotIn("allow-top-navigation", out["frame"]["sandbox"])
        self.assertNotIn("allow-popups", out["frame"]["sandbox"])
        frames = [f for f in driver.reports.get("frame", []) if f["href"].endswith("/board.html")]
        self.assertEqual(frames, [{"href": self.base + "/board.html", "text": "Harbour board"}])
        self.assertEqual(out["href"], "zirerir://localhost/index.html")
        self.assertNotIn("/escape.html", self.seen)
        self.assertNotIn("/popup.html", self.seen)

        # A page that refuses frames is checked by the program first and never framed.
        self.assertEqual(out["denied"], {"placeholder": ["No Preview available", "Site blocks iFrames"], "frames": 0})
        self.assertEqual(self.seen.count("/deny.html"), 1, self.seen)
        self.assertEqual(out["video2"], ["No Preview available"])

        # The feed's items with their pictures, one after the other.
        self.assertEqual(out["feed"]["first"], "Ferry leaves at noon")
        self.assertEqual(out["feed"]["lead"], "The noon ferry sails on time.")
        self.assertEqual(out["feed"]["source"], "Harbour News")
        self.assertEqual((out["feed"]["picture"], out["feed"]["pictureWidth"]), (self.base + "/ferry.png", 160))
        self.assertEqual(out["feed"]["second"], "Fish market opens")
        self.assertEqual(out["feed"]["lap"], "Ferry leaves at noon")
        self.assertGreaterEqual(self.seen.count("/feed.xml"), 2, self.seen)

        # The stream plays: frames decoded at its size, its time running on.
        video = out["video"]
        self.assertNotIn("failed", video, video)
        self.assertEqual((video["width"], video["height"], video["error"], video["placeholder"]), (320, 180, None, []), video)
        self.assertGreater(video["advanced"], 0.5, video)
        self.assertIn("/media/index.m3u8", self.seen)
        self.assertTrue(any(p.endswith(".ts") for p in self.seen), self.seen)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
