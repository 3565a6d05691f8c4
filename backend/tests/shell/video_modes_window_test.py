"""Video previews in the real window with and without GPU compositing: an HLS stream through
Media Source Extensions and an MP4 file, both from loopback, both playing in each mode.
Runs under Xvfb, where GL is Mesa's software renderer and the program itself chooses no GPU
compositing; the test build's ZIRERIR_TEST_GPU_COMPOSITING forces either mode.
"""
import http.server
import os
import sys
import tempfile
import threading
import unittest

from window_test import Home
from window_driver import Driver, make_media
from crash_window_test import web_processes

STEPS = r"""
const FIXTURE = 'FIXTURE_URL';
const preview = () => $$('label.preview-toggle', section()).find((l) => l.textContent.trim() === 'Preview Content').querySelector('input');
const rectOf = (label) => $(`.stage .rect[aria-label="${label}"]`);
const add = async (label, url, [x, y, w, h]) => {
  await menu('Add', 'Add Video');
  await until(label, () => rectOf(label));
  commit(input('X'), x); commit(input('Y'), y); commit(input('Width'), w); commit(input('Height'), h);
  commit(input('Source link'), url);
  preview().click();
};
const playing = async (label) => {
  const video = await until(label + "'s video", () => $('video', rectOf(label)));
  try {
    await until(label + ' to play', () => video.currentTime > 0.3, 20000);
  } catch (e) {
    return { failed: String(e), error: video.error && video.error.code, readyState: video.readyState };
  }
  // Summed over the frames the page draws (the clip loops); the test judges how far it got.
  let advanced = 0;
  let last = video.currentTime;
  await until(label + ' to run on', () => {
    if (video.currentTime > last) advanced += video.currentTime - last;
    last = video.currentTime;
    return advanced > 0.5;
  }).catch(() => {});
  return { width: video.videoWidth, height: video.videoHeight, error: video.error && video.error.code, advanced };
};
run(async () => {
  await designer();
  await add('video1', FIXTURE + '/media/index.m3u8', [0, 0, 720, 405]);
  await add('video2', FIXTURE + '/media/clip.mp4', [800, 0, 720, 405]);
  $('.target-picker').value = '';
  $('.target-picker').dispatchEvent(new Event('change', { bubbles: true }));
  const out = { hls: await playing('video1'), mp4: await playing('video2') };
  await act({ do: 'shot', name: 'video-modes-GPU.png' });
  return out;
});
"""


class VideoModesWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.media = tempfile.mkdtemp(prefix="zr-media-", dir=self.home.root)
        make_media(self.media, faststart=True)
        media = self.media
        types = {".m3u8": "application/vnd.apple.mpegurl", ".ts": "video/mp2t", ".mp4": "video/mp4"}

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                name = os.path.basename(self.path.split("?")[0])
                path = os.path.join(media, name)
                if not (self.path.startswith("/media/") and os.path.isfile(path)):
                    return self.send_error(404)
                with open(path, "rb") as f:
                    body = f.read()
                self.send_response(200)
                self.send_header("Content-Type", types.get(os.path.splitext(name)[1], "application/octet-stream"))
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.base = f"http://127.0.0.1:{self.server.server_port}"

    def test_hls_and_mp4_play_with_and_without_gpu_compositing(self):
        draft = os.path.join(os.path.dirname(self.home.store), "draft.json")
        previous = None
        for gpu in ("1", "0"):
            with self.subTest(gpu=gpu):
                # The test ends a run as no user closes one, so its design would come back as a
                # draft; each run starts from an empty design.
                if previous is not None:
                    previous.stop()
                if os.path.exists(draft):
                    os.remove(draft)
                driver = Driver(self.home, "video-" + gpu)
                self.addCleanup(driver.stop)
                program = driver.start(STEPS, env={"no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1",
                                                   "ZIRERIR_TEST_GPU_COMPOSITING": gpu},
                                       FIXTURE_URL=self.base, GPU="gpu" if gpu == "1" else "nogpu")
                self.addCleanup(program.stop)
                previous = program
                out = driver.finish(90)
                for kind in ("hls", "mp4"):
                    video = out[kind]
                    self.assertNotIn("failed", video, (kind, video, program.output()))
                    self.assertEqual((video["width"], video["height"], video["error"]), (320, 180, None), (kind, video))
                    self.assertGreater(video["advanced"], 0.5, (kind, video))
                # The path in force, by the web process's threads: compositor and GPU rasterizer.
                threads = set()
                for w in web_processes(program.pid):
                    for task in os.listdir(f"/proc/{w}/task"):
                        with open(f"/proc/{w}/task/{task}/comm") as f:
                            threads.add(f.read().strip())
                gpu_threads = {t for t in threads if t.endswith("Compositor") or t.startswith("SkiaGPU")}
                self.assertEqual(bool(gpu_threads), gpu == "1", threads)
                program.stop()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
