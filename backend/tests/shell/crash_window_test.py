"""The window when its web process dies: the page comes back in a fresh web process, an answer
meant for the dead page goes nowhere, and deaths in quick succession end the program with the
error box. Runs under Xvfb; the web process is ended with SIGKILL as a crash would end it.
"""
import http.server
import json
import os
import signal
import sys
import threading
import unittest

from window_test import TITLE, Home, Program, named_windows, wait_for, x

# At the start of every load of the app's page: one slow call that outlives the page.
SLOW_CALL = """
if (window === window.top && location.protocol === 'zirerir:') {
  document.addEventListener('DOMContentLoaded', () => {
    const token = String(Math.random()).slice(2);
    window.webkit.messageHandlers.zirerir.postMessage(
      JSON.stringify({ cmd: 'probe_url', args: { url: 'SLOW/slow?page=' + token } })).catch(() => {});
  });
}
"""


def children(pid):
    out = []
    for task in os.listdir(f"/proc/{pid}/task") if os.path.isdir(f"/proc/{pid}/task") else []:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                out += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return out


def web_processes(pid):
    """The web processes among the program's descendants."""
    found, queue = [], [pid]
    while queue:
        p = queue.pop()
        for c in children(p):
            queue.append(c)
            try:
                with open(f"/proc/{c}/comm") as f:
                    if f.read().strip().startswith("WebKitWebProces"):
                        found.append(c)
            except OSError:
                pass
    return found


class SlowServer:
    """Holds every request to /slow until released; records the pages that asked."""

    def __init__(self):
        self.pages = []
        self.release = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.pages.append(self.path.split("page=", 1)[-1])
                server.release.wait(60)
                body = b"ok"
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass  # the program that asked has ended

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}"

    def stop(self):
        self.release.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class CrashWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.slow = SlowServer()
        self.addCleanup(self.slow.stop)

    def start(self):
        script = self.home.script("slow.js", SLOW_CALL.replace("SLOW", self.slow.url))
        p = Program(self.home, ZIRERIR_TEST_USER_SCRIPT=script, no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")
        self.addCleanup(p.stop)
        return p

    def calls(self, cmd):
        return [c for c in self.home.calls() if c["cmd"] == cmd]

    def kill_web_process(self, program, loads):
        """Kills the web process once the page has asked for its window `loads` times."""
        up = wait_for(lambda: len(self.calls("show_main_window")) >= loads and web_processes(program.pid), 60)
        self.assertTrue(up, "the page did not come up; program output:\n" + program.output())
        os.kill(up[0], signal.SIGKILL)
        return up[0]

    def test_page_comes_back_after_its_web_process_is_killed(self):
        p = self.start()
        self.assertTrue(wait_for(lambda: self.calls("show_main_window") and len(self.slow.pages) == 1, 60),
                        p.output())
        first_page = self.slow.pages[0]
        killed = self.kill_web_process(p, 1)
        before = len(self.home.calls())

        # A new web process, and the page's start-up calls the back end once more.
        self.assertTrue(wait_for(lambda: [w for w in web_processes(p.pid) if w != killed], 60), p.output())
        startup = ["show_main_window", "load_settings", "load_resolutions", "check_update"]
        after = lambda: {c["cmd"] for c in self.home.calls()[before:]}
        self.assertTrue(wait_for(lambda: set(startup) <= after(), 60), (after(), p.output()))
        self.assertIsNone(p.proc.poll())
        self.assertTrue(wait_for(lambda: p.window(timeout=1), 60), "the window is not shown")
        self.assertEqual(p.output().count("the web process crashed; loading the page again\n"), 1, p.output())

        # The slow answer of the first page is dropped; the new page's own call is answered.
        self.assertTrue(wait_for(lambda: len(self.slow.pages) == 2, 60), self.slow.pages)
        self.slow.release.set()
        probes = wait_for(lambda: (c := self.calls("probe_url")) and len(c) == 2 and c, 60)
        self.assertTrue(probes, self.home.calls())
        verdicts = {json.loads(c["args"])["url"].split("page=")[1]: c["verdict"] for c in probes}
        self.assertEqual(verdicts, {first_page: "dropped", self.slow.pages[1]: "accepted"})

    def test_repeated_deaths_end_the_program_with_the_box(self):
        p = self.start()
        for loads in range(1, 4):
            self.kill_web_process(p, loads)
        boxes = wait_for(lambda: named_windows("^" + TITLE + "$"), 60)
        self.assertTrue(boxes, p.output())
        message = (f"{TITLE} will close: its window's web process ended unexpectedly 3 times within a minute.\n\n"
                   "Please start it again. If this keeps happening, check that the WebKitGTK runtime is installed "
                   "and working.\n")
        self.assertIn("the web process crashed\n" + message, p.output())
        self.assertEqual(p.output().count("loading the page again"), 2, p.output())
        self.assertIsNone(p.proc.poll(), "ended before the box was dismissed")
        self.assertEqual(len(web_processes(p.pid)), 0, "the page was loaded once more")
        x("xdotool", "windowfocus", "--sync", str(boxes[0]))
        x("xdotool", "key", "Return")
        self.assertEqual(p.wait(60), 5, p.output())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
