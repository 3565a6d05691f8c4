"""The first frames of the window: from the moment it is mapped it shows the splash in the
stored theme and mode, never the toolkit's light grey or an empty white view. Runs under Xvfb;
x_frame_watch grabs the window every few milliseconds from its map on.
"""
import json
import os
import socket
import subprocess
import sys
import threading
import unittest

from window_test import X_CLOSE, Home, Program, wait_for

FRAME_WATCH = os.environ.get("ZIRERIR_X_FRAME_WATCH", "x_frame_watch")

# The splash waits for the update check: a proxy that takes the connection and never answers
# keeps it up for the whole watch.
class SilentProxy:
    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.held = []
        self.url = f"http://127.0.0.1:{self.sock.getsockname()[1]}"
        threading.Thread(target=self.hold, daemon=True).start()

    def hold(self):
        while True:
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                return

    def stop(self):
        self.sock.close()
        for c in self.held:
            c.close()


def rgb(hex_text):
    v = int(hex_text, 16)
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


class FirstFrameWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.proxy = SilentProxy()
        self.addCleanup(self.proxy.stop)

    def start(self):
        p = Program(self.home, https_proxy=self.proxy.url, HTTPS_PROXY=self.proxy.url, all_proxy=None)
        self.addCleanup(p.stop)
        return p

    def frames(self, seconds=4):
        """Starts the program under the watch; the dominant colour and its share per grab."""
        watch = subprocess.Popen([FRAME_WATCH, "1000", str(seconds), "60"], stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: watch.poll() is None and watch.kill())
        self.assertEqual(watch.stdout.readline().strip(), "ready")
        program = self.start()
        out, _ = watch.communicate(timeout=90)
        frames = [line.split() for line in out.splitlines() if line.startswith("frame ")]
        self.assertGreater(len(frames), 3, out + program.output())
        return program, [(int(ms), rgb(colour), float(share)) for _, ms, colour, share in frames]

    def test_first_frames_show_the_splash_in_the_stored_look(self):
        settings_dir = os.path.dirname(self.home.store)
        for theme, mode in (("illetes", "dark"), ("formentor", "light")):
            with self.subTest(theme=theme, mode=mode):
                os.makedirs(settings_dir, exist_ok=True)
                with open(os.path.join(settings_dir, "settings.json"), "w") as f:
                    json.dump({"theme": theme, "mode": mode}, f)
                # A first start takes the look into the page's own storage, as any start does.
                first = self.start()
                self.assertTrue(wait_for(lambda: first.window(timeout=1), 60), first.output())
                self.assertTrue(wait_for(lambda: any(c["cmd"] == "check_update" for c in self.home.calls()), 60))
                subprocess.run([X_CLOSE, str(first.window())], check=True)
                code, output = first.wait(60), first.output()
                first.stop()
                self.assertEqual(code, 0, output)

                program, frames = self.frames()
                program.stop()
                # By the end the page has drawn the splash, its logo and words on the card colour.
                splash = frames[-1][1]
                self.assertLess(frames[-1][2], 0.999, f"the page never drew its splash: {frames[-3:]}")
                light = sum(splash) / 3 > 200
                self.assertEqual(light, mode == "light", splash)
                for ms, colour, share in frames:
                    near = all(abs(a - b) <= 3 for a, b in zip(colour, splash))
                    self.assertTrue(near and share > 0.8,
                                    f"{ms} ms after the map the window showed {colour} ({share:.0%}), "
                                    f"not the splash's {splash}: {frames[:8]}")

    def test_the_upright_font_before_the_layout_and_each_file_once(self):
        # A file asked for ahead of its use and dropped by the web view's cache comes a second
        # time when the splash first lays out its words, which then waits on it; a chunk's
        # preload link is not taken up by the import that follows it.
        p = Program(self.home, https_proxy="http://127.0.0.1:9", HTTPS_PROXY="http://127.0.0.1:9", all_proxy=None)
        self.addCleanup(p.stop)
        # The layout's chunk is asked for once the start-up steps are done; once it is up it
        # asks for the version, by then its own imports have come.
        self.assertTrue(wait_for(lambda: any(c["cmd"] == "app_version" for c in self.home.calls()), 60), p.output())
        names = self.home.served()
        self.assertEqual(sorted(n for n in set(names) if names.count(n) > 1), [], names)
        upright = [i for i, n in enumerate(names) if n.startswith("inter-latin-wght-normal-")]
        self.assertEqual(len(upright), 1, names)
        self.assertLess(upright[0], names.index(next(n for n in names if n.startswith("layout-"))), names)
        self.assertFalse([n for n in names if n.startswith("inter-latin-wght-italic-")], names)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
