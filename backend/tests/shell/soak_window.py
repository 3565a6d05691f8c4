"""A long run of the real window with busy previews, by hand (not part of the test suite):
six feeds turning every second, two framed pages and one looping HLS stream, all from loopback.
Prints the web process's memory at the start and the end and whether it survived.
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" python3 backend/tests/shell/soak_window.py BUILD_DIR [MINUTES]
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
os.environ.setdefault("ZIRERIR_PROGRAM", os.path.join(build, "lumatrope-zirerir-test"))

from window_test import Home  # noqa: E402
from window_driver import Driver  # noqa: E402
from previews_window_test import PreviewsWindowTest  # noqa: E402
from crash_window_test import web_processes  # noqa: E402

MINUTES = float(sys.argv[2]) if len(sys.argv) > 2 else 30

STEPS = r"""
const FIXTURE = 'FIXTURE_URL';
const preview = () => $$('label.preview-toggle', section()).find((l) => l.textContent.trim() === 'Preview Content').querySelector('input');
const rectOf = (label) => $(`.stage .rect[aria-label="${label}"]`);
const add = async (item, label, url, [x, y, w, h], urlField, extra) => {
  await menu('Add', item);
  await until(label, () => rectOf(label));
  commit(input('X'), x); commit(input('Y'), y); commit(input('Width'), w); commit(input('Height'), h);
  commit(input(urlField), url);
  if (extra) extra();
  preview().click();
};
run(async () => {
  await designer();
  for (let i = 0; i < 6; i++) {
    await add('Add RSS', 'rss' + (i + 1), FIXTURE + '/feed.xml?n=' + i, [(i % 3) * 640, 540 + Math.floor(i / 3) * 270, 620, 250],
              'Feed URL', () => commit(input('Interval (seconds)'), 1));
  }
  await add('Add HTML', 'html1', FIXTURE + '/board.html', [0, 0, 620, 250], 'URL');
  await add('Add HTML', 'html2', FIXTURE + '/board.html?two', [640, 0, 620, 250], 'URL');
  await add('Add Video', 'video1', FIXTURE + '/media/index.m3u8', [1280, 0, 640, 360], 'Source link');
  $('.target-picker').value = '';
  $('.target-picker').dispatchEvent(new Event('change', { bubbles: true }));
  const video = await until('the video', () => $('video', rectOf('video1')));
  await until('the stream to play', () => video.currentTime > 0.3, 30000);
  // Left running; a heartbeat says what the page shows.
  setInterval(() => {
    const titles = $$('.rss .title').map((t) => t.textContent.trim());
    report('tick', { at: Date.now(), titles, video: video.currentTime, paused: video.paused }).catch(() => {});
  }, 10000);
});
"""


def web_memory(pid):
    """RSS, PSS and anonymous memory of each web process, in MiB: what grows without bound is anonymous."""
    out = {}
    for w in web_processes(pid):
        try:
            with open(f"/proc/{w}/status") as f:
                rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
            with open(f"/proc/{w}/smaps_rollup") as f:
                # "Key:   123 kB" lines after the heading line of the range
                rollup = {k: int(v.split()[0]) for k, v in (line.split(":", 1) for line in f.readlines()[1:])}
            out[w] = (rss // 1024, rollup["Pss"] // 1024, rollup["Anonymous"] // 1024)
        except (OSError, StopIteration, KeyError, ValueError):
            pass
    return out


def main():
    home = Home()
    fixture = type("Fixture", (), {})()
    fixture.seen = []
    fixture.media = tempfile.mkdtemp(prefix="zr-media-", dir=home.root)
    clip = os.path.join(fixture.media, "clip.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-t", "10",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-profile:v", "baseline", "-g", "25", clip], check=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-i", clip, "-c", "copy", "-f", "hls", "-hls_time", "1",
                    "-hls_playlist_type", "vod", os.path.join(fixture.media, "index.m3u8")], check=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PreviewsWindowTest.handler(fixture))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    fixture.base = f"http://127.0.0.1:{server.server_port}"

    driver = Driver(home, "soak")
    program = driver.start(STEPS, env={"no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"}, FIXTURE_URL=fixture.base)
    try:
        driver.finish(180)
        start = web_memory(program.pid)
        print(f"start: web process {start} (pid: RSS, PSS, anonymous MiB)", flush=True)
        t0 = time.monotonic()
        while time.monotonic() - t0 < MINUTES * 60 and program.proc.poll() is None:
            time.sleep(60)
            now = web_memory(program.pid)
            print(f"{(time.monotonic() - t0) / 60:5.1f} min: web process {now}", flush=True)
        end = web_memory(program.pid)
        ticks = driver.reports.get("tick", [])
        last = ticks[-1] if ticks else None
        survived = (program.proc.poll() is None and set(end) == set(start)
                    and "web process" not in program.output() and last and time.time() * 1000 - last["at"] < 30000)
        print(f"end: web process {end}")
        print(f"last heartbeat: {last}")
        print(f"feed fetches: {sum(1 for p in fixture.seen if p == '/feed.xml')}, segments: "
              f"{sum(1 for p in fixture.seen if p.endswith('.ts'))}")
        print("SURVIVED" if survived else "DID NOT SURVIVE")
        if not survived:
            print(program.output())
    finally:
        program.stop()
        driver.stop()
        server.shutdown()
        home.cleanup()


if __name__ == "__main__":
    main()
