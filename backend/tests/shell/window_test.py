"""The real program in a real window: start-up, single instance, watchdog, window state and
the command bridge. Runs under Xvfb (no window manager); see cmake/shell_tests.cmake.

The program is the test build, which honours ZIRERIR_TEST_WATCHDOG_SECONDS, adds the script
of ZIRERIR_TEST_USER_SCRIPT to every frame and records every bridge call, with the verdict on
its sender, and each of the page's files it serves, in ZIRERIR_TEST_BRIDGE_LOG.
"""
import fcntl
import http.server
import json
import os
import signal
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

PROGRAM = os.environ.get("ZIRERIR_PROGRAM", "lumatrope-zirerir-test")
SHIPPED = os.environ.get("ZIRERIR_SHIPPED", "lumatrope-zirerir")
X_CLOSE = os.environ.get("ZIRERIR_X_CLOSE", "x_close_window")
IDENT = "com.tessellink.zirerir"
TITLE = "Lumatrope Zirerir"

# Keeps the page from ever reaching the program: it then never calls show_main_window. Each
# call it holds back is told to the program as zz_withheld, so a test sees when the page has
# tried to show its window.
SILENT_PAGE = """
if (window === window.top) {
  const h = window.webkit.messageHandlers.zirerir;
  const real = h.postMessage.bind(h);
  const withheld = (text) => {
    let cmd = '';
    try { cmd = JSON.parse(text).cmd; } catch (e) {}
    real(JSON.stringify({ cmd: 'zz_withheld', args: { cmd } })).catch(() => {});
    return new Promise(() => {});
  };
  Object.defineProperty(h, 'postMessage', { value: withheld, writable: false, configurable: false });
}
"""


def wait_for(pred, timeout, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = pred()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


def x(*args):
    r = subprocess.run(list(args), capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else ""


def visible_windows(pid):
    return [int(w) for w in x("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split()]


def named_windows(name):
    return [int(w) for w in x("xdotool", "search", "--onlyvisible", "--name", name).split()]


def geometry(win):
    out = x("xdotool", "getwindowgeometry", "--shell", str(win))
    vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])


def focused():
    out = x("xdotool", "getwindowfocus", "-f")
    return int(out) if out else 0


def stacking():
    """Top-level windows of the root, topmost first."""
    out = x("xwininfo", "-root", "-children")
    return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]


class Home:
    """Temporary HOME, XDG folders and settings folder for one test."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="zr-gui-")
        self.runtime = os.path.join(self.root, "run")
        os.mkdir(self.runtime, 0o700)
        self.bridge_log = os.path.join(self.root, "bridge.log")

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZIRERIR_TEST_")}
        env.update({
            "HOME": self.root,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "ProgramData": os.path.join(self.root, "programdata"),
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "ZIRERIR_TEST_BRIDGE_LOG": self.bridge_log,
        })
        env.update({k: v for k, v in extra.items() if v is not None})
        return env

    def script(self, name, text):
        path = os.path.join(self.root, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def log(self):
        if not os.path.exists(self.bridge_log):
            return []
        with open(self.bridge_log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def calls(self):
        return [c for c in self.log() if c["verdict"] != "served"]

    def served(self):
        """The names of the page's files the web view asked for, in order."""
        return [os.path.basename(c["uri"]) for c in self.log() if c["verdict"] == "served"]

    def withheld(self, cmd):
        """Whether the silent page has tried to call cmd (see SILENT_PAGE)."""
        return any(c["cmd"] == "zz_withheld" and json.loads(c["args"]).get("cmd") == cmd for c in self.calls())

    @property
    def store(self):
        return os.path.join(self.root, "programdata", "Tessellink", "Lumatrope", "Zirerir", "backgrounds")

    @property
    def state_file(self):
        return os.path.join(self.root, "config", IDENT, ".window-state.json")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    def __init__(self, home, program=PROGRAM, **env):
        self.out = open(os.path.join(home.root, f"out-{time.monotonic_ns()}.txt"), "w+")
        self.started = time.monotonic()
        # A group of its own, so a message box it started goes with it and cannot haunt the next test.
        self.proc = subprocess.Popen([program], env=home.env(**env), stdout=self.out, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    def window(self, timeout=60):
        wins = wait_for(lambda: visible_windows(self.pid), timeout)
        return wins[0] if wins else None

    def output(self):
        self.out.flush()
        self.out.seek(0)
        return self.out.read()

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        self.out.close()


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.programs = []
        self.helpers = []

    def tearDown(self):
        for p in self.programs:
            p.stop()
        for h in self.helpers:
            if h.poll() is None:
                h.kill()
                h.wait()
        self.home.cleanup()

    def start(self, program=PROGRAM, **env):
        p = Program(self.home, program, **env)
        self.programs.append(p)
        return p

    def test_no_display(self):
        e = self.home.env()
        e.pop("DISPLAY", None)
        e.pop("WAYLAND_DISPLAY", None)
        r = subprocess.run([PROGRAM], env=e, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 101)
        self.assertEqual(r.stderr.splitlines(),
                         ["error while running the application: no display: DISPLAY and WAYLAND_DISPLAY are unset"])

    def test_setup_failure_exits_101(self):
        blocker = os.path.join(self.home.root, "file")
        open(blocker, "w").close()
        p = self.start(ProgramData=os.path.join(blocker, "pd"))
        self.assertEqual(p.wait(60), 101)
        self.assertIn("Failed to setup app: Not a directory (os error 20)\n", p.output())
        self.assertEqual(visible_windows(p.pid), [])

    def test_settings_folder_others_may_write_is_refused(self):
        shared = os.path.join(self.home.root, "programdata", "Tessellink", "Lumatrope", "Zirerir")
        os.makedirs(shared)
        os.chmod(shared, 0o777)
        p = self.start()
        self.assertEqual(p.wait(60), 101)
        self.assertIn(f"Failed to setup app: settings folder {shared}: writable by other users (mode 0777)\n", p.output())
        self.assertFalse(os.path.exists(os.path.join(shared, "backgrounds")))
        self.assertEqual(visible_windows(p.pid), [])

    def test_bridge_refuses_frames(self):
        seen = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path == "/seen":  # what the page waits on, not a page of its own
                    body, kind = json.dumps(seen).encode(), "application/json"
                else:
                    seen.append(self.path)
                    body, kind = b"<!doctype html><title>outside</title><p>outside page</p>", "text/html"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.shutdown)
        outside = f"http://127.0.0.1:{server.server_port}"

        os.makedirs(os.path.join(self.home.store, "sub"))
        files = {
            "store": os.path.join(self.home.store, "background-1.png"),
            "sub": os.path.join(self.home.store, "sub", "background-2.png"),
            "outside": os.path.join(self.home.root, "outside.png"),
            "link": os.path.join(self.home.store, "link.png"),
        }
        png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                            "1f15c4890000000d49444154789c6360f8cfc0f01f0005000201e2a8b3b0"
                            "0000000049454e44ae426082")
        for name in ("store", "sub", "outside"):
            with open(files[name], "wb") as f:
                f.write(png)
        os.symlink(files["outside"], files["link"])

        script = self.home.script("frames.js", """
(() => {
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zirerir;
  const call = (cmd, args) => h ? h.postMessage(JSON.stringify({ cmd, args })) : Promise.reject('no handler');
  if (window !== window.top) {
    call('zz_framed', { href: location.href }).catch(() => {});
    return;
  }
  if (location.protocol !== 'zirerir:') {
    call('zz_top_elsewhere', { href: location.href }).catch(() => {});
    return;
  }
  const run = async () => {
    call('zz_top', { secure: window.isSecureContext }).catch(() => {});
    const loads = [];
    for (const src of ['OUTSIDE/frame.html', 'zirerir://localhost/index.html']) {
      const f = document.createElement('iframe');
      loads.push(new Promise((r) => { f.onload = r; }));
      f.src = src;
      document.body.appendChild(f);
    }
    const files = FILES;
    for (const [name, path] of Object.entries(files)) {
      const img = new Image();
      loads.push(new Promise((r) => {
        img.onload = () => r(call('zz_image', { name, ok: true }).catch(() => {}));
        img.onerror = () => r(call('zz_image', { name, ok: false }).catch(() => {}));
      }));
      img.src = 'zr-asset://localhost/' + encodeURIComponent(path);
    }
    // The frames have made their calls and the images are told before the page tries to leave.
    await Promise.all(loads);
    location.href = 'OUTSIDE/top.html';
    // The server has answered the navigation, which the program then turns down.
    // (The program's refusal may cancel a fetch under way; the next one asks again.)
    for (;;) {
      const seen = await fetch('OUTSIDE/seen').then((r) => r.json(), () => []);
      if (seen.includes('/top.html')) break;
    }
    window.open('OUTSIDE/popup.html');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    call('zz_after_nav', { href: location.href }).catch(() => {});
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run); else run();
})();
""".replace("OUTSIDE", outside).replace("FILES", json.dumps(files)))
        p = self.start(ZIRERIR_TEST_USER_SCRIPT=script)
        self.assertIsNotNone(p.window(), p.output())
        # The program logs each navigation it turns down; once it is in, nothing can commit later.
        # (The pop-up never gets as far: the page may not open windows by script.)
        refused = lambda: sorted((c["navigation"], c["uri"]) for c in self.home.calls() if "navigation" in c)
        wanted = [("page", outside + "/top.html")]
        wait_for(lambda: any(c["cmd"] == "zz_after_nav" for c in self.home.calls()) and refused() == wanted, 60)
        self.assertEqual(refused(), wanted, self.home.calls())
        calls = [c for c in self.home.calls() if "navigation" not in c]
        by_cmd = {}
        for c in calls:
            by_cmd.setdefault(c["cmd"], []).append(c)

        def one(cmd):
            self.assertIn(cmd, by_cmd, calls)
            return by_cmd[cmd][0]

        # The top document of the app's own page calls through.
        self.assertEqual(one("show_main_window")["verdict"], "accepted")
        top = one("zz_top")
        self.assertEqual((top["verdict"], top["uri"]), ("accepted", "zirerir://localhost/index.html"))
        self.assertEqual(json.loads(top["reply"]), {"err": "Command zz_top not found"})
        # The page makes its ids with crypto.randomUUID, which needs a secure context.
        self.assertEqual(json.loads(top["args"]), {"secure": True})
        # Framed pages, of another origin and of the app's own, are refused.
        self.assertIn("/frame.html", seen)
        framed = by_cmd.get("zz_framed", [])
        hrefs = sorted(json.loads(c["args"])["href"] for c in framed)
        self.assertEqual(hrefs, sorted([outside + "/frame.html", "zirerir://localhost/index.html"]), calls)
        refusal = {"err": "commands may be called only by the application's own page"}
        for c in framed:
            self.assertEqual((c["verdict"], json.loads(c["reply"])), ("refused", refusal))
        # Also the framed copy of the page calling show_main_window on its own start.
        self.assertEqual(sorted(c["verdict"] for c in by_cmd["show_main_window"]), ["accepted", "refused"])
        # The top frame never left the app's origin, nor opened another window.
        self.assertNotIn("zz_top_elsewhere", by_cmd)
        after = one("zz_after_nav")
        self.assertEqual((after["verdict"], json.loads(after["args"])["href"]),
                         ("accepted", "zirerir://localhost/index.html"))
        self.assertNotIn("/popup.html", seen)
        self.assertEqual(len(visible_windows(p.pid)), 1)
        for c in calls:
            if c["verdict"] == "accepted":
                self.assertEqual(c["uri"], "zirerir://localhost/index.html", c)
        # The asset scheme serves the image store's own files only.
        images = {json.loads(c["args"])["name"]: json.loads(c["args"])["ok"] for c in by_cmd.get("zz_image", [])}
        self.assertEqual(images, {"store": True, "sub": False, "outside": False, "link": False})

    def test_bridge_bounds_nesting(self):
        # A call nested 100,000 deep, then an ordinary one: both answered, the program still up.
        # The shell's check of the text is the only one on this road: arguments 128 levels deep
        # (the object and 127 arrays in it) pass, 129 do not.
        script = self.home.script("deep.js", """
(() => {
  if (window !== window.top || location.protocol !== 'zirerir:') return;
  const h = window.webkit.messageHandlers.zirerir;
  const deep = (n, cmd = 'save_settings') => '{"cmd":"' + cmd + '","args":{"settings":' + '['.repeat(n) + ']'.repeat(n) + '}}';
  const run = async () => {
    const first = await h.postMessage(deep(100000));
    const second = await h.postMessage(JSON.stringify({ cmd: 'app_version', args: {} }));
    const deepest = await h.postMessage(deep(127, 'app_version'));
    const over = await h.postMessage(deep(128, 'app_version'));
    h.postMessage(JSON.stringify({ cmd: 'zz_deep_done', args: { first, second, deepest, over } })).catch(() => {});
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run); else run();
})();
""")
        p = self.start(ZIRERIR_TEST_USER_SCRIPT=script)
        self.assertIsNotNone(p.window(), p.output())
        done = wait_for(lambda: [c for c in self.home.calls() if c["cmd"] == "zz_deep_done"], 60)
        self.assertTrue(done, p.output())
        answers = json.loads(done[0]["args"])
        self.assertEqual(json.loads(answers["first"]), {"err": "command arguments nest deeper than 128 levels"})
        self.assertEqual(json.loads(answers["second"]), {"ok": "35.0907"})
        self.assertEqual(json.loads(answers["deepest"]), {"ok": "35.0907"})
        self.assertEqual(json.loads(answers["over"]), json.loads(answers["first"]))
        refused = [c for c in self.home.calls() if json.loads(c["reply"]) == json.loads(answers["first"])]
        self.assertEqual(len(refused), 2, self.home.calls())
        self.assertIsNone(p.proc.poll())
        settings = os.path.join(self.home.root, "programdata", "Tessellink", "Lumatrope", "Zirerir", "settings.json")
        if os.path.exists(settings):
            with open(settings) as f:
                self.assertNotIn("[[[", f.read())

    def test_second_start_brings_window_front(self):
        # (page calls show_main_window, window covered by another) and (page never calls it).
        for silent in (False, True):
            with self.subTest(silent=silent):
                env = {"ZIRERIR_TEST_USER_SCRIPT": self.home.script("silent.js", SILENT_PAGE),
                       "ZIRERIR_TEST_WATCHDOG_SECONDS": "20"} if silent else {}
                first = self.start(**env)
                if silent:
                    self.assertTrue(wait_for(lambda: self.home.withheld("show_main_window"), 60), first.output())
                    self.assertEqual(visible_windows(first.pid), [])
                    cover = None
                else:
                    win = first.window()
                    self.assertIsNotNone(win, first.output())
                    cover_proc = subprocess.Popen(["xmessage", "-geometry", "1920x1080+0+0", "-title", "cover", "cover"])
                    self.helpers.append(cover_proc)
                    cover = wait_for(lambda: named_windows("^cover$"), 60)[0]
                    x("xdotool", "windowfocus", "--sync", str(cover))
                    self.assertNotEqual(focused(), win)

                t0 = time.monotonic()
                second = subprocess.run([PROGRAM, "--an|argument"], env=self.home.env(**env), capture_output=True,
                                        timeout=30)
                took = time.monotonic() - t0
                self.assertEqual(second.returncode, 0, second.stderr)
                # Handed over, not timed out: without an answer the second start waits 5 s and ends with 4.
                self.assertLess(took, 4.5)

                win = wait_for(lambda: visible_windows(first.pid), 60)
                self.assertTrue(win, "the first window did not come up")
                win = win[0]
                self.assertTrue(wait_for(lambda: focused() == win, 60), "the first window has no focus")
                if cover is not None:
                    order = stacking()
                    self.assertLess(order.index(win), order.index(cover), "not above the other window")
                self.assertIsNone(first.proc.poll())
                if silent:
                    # Brought up by a second start only: the watchdog still ends it.
                    boxes = wait_for(lambda: named_windows("^" + TITLE + "$"), 60)
                    self.assertTrue(boxes, first.output())
                    x("xdotool", "windowfocus", "--sync", str(boxes[0]))
                    x("xdotool", "key", "Return")
                    self.assertEqual(first.wait(60), 5)
                first.stop()
                for h in self.helpers:
                    h.kill()

    def test_lock_held_without_socket_exits_4(self):
        lock = open(os.path.join(self.home.runtime, IDENT + "-startup-guard.lock"), "w")
        fcntl.flock(lock, fcntl.LOCK_EX)
        t0 = time.monotonic()
        r = subprocess.run([PROGRAM], env=self.home.env(), capture_output=True, timeout=30)
        took = time.monotonic() - t0
        lock.close()
        self.assertEqual(r.returncode, 4)
        self.assertGreaterEqual(took, 5.0)
        self.assertLess(took, 6.5)
        self.assertEqual((r.stdout, r.stderr), (b"", b""))

    def test_watchdog_exits_5(self):
        silent = self.home.script("silent.js", SILENT_PAGE)
        # The page that never asks for its window: message, box, and 5 once the box is dismissed.
        p = self.start(ZIRERIR_TEST_USER_SCRIPT=silent, ZIRERIR_TEST_WATCHDOG_SECONDS="2")
        boxes = wait_for(lambda: named_windows("^" + TITLE + "$"), 60)
        self.assertTrue(boxes, p.output())
        self.assertIn(f"{TITLE} could not bring up its window within 2 seconds and will close.\n\n"
                      "Please start it again. If this keeps happening, check that the WebKitGTK runtime is "
                      "installed and working.\n", p.output())
        x("xdotool", "windowfocus", "--sync", str(boxes[0]))
        self.assertIsNone(p.proc.poll(), "ended before the box was dismissed")
        self.assertEqual(named_windows("^" + TITLE + "$"), boxes)
        self.assertEqual(visible_windows(p.pid), [])
        x("xdotool", "key", "Return")
        self.assertEqual(p.wait(60), 5)
        self.assertTrue(wait_for(lambda: not named_windows("^" + TITLE + "$"), 60))

        # A page that shows its window in time: no box, the program stays past the watchdog's
        # time. The delay leaves a loaded machine time to bring the page up; the test build
        # says when the watchdog woke and found the window up.
        p = self.start(ZIRERIR_TEST_WATCHDOG_SECONDS="20")
        self.assertIsNotNone(p.window())
        self.assertTrue(wait_for(lambda: "startup watchdog: the window was up in time" in p.output(), 90),
                        p.output())
        self.assertIsNone(p.proc.poll())
        self.assertEqual(named_windows("^" + TITLE + "$"), [])
        self.assertNotIn("could not bring up", p.output())

    def test_shipped_program_has_no_test_hooks(self):
        # The injected script, the short watchdog and the bridge log are all ignored.
        p = self.start(SHIPPED, ZIRERIR_TEST_USER_SCRIPT=self.home.script("silent.js", SILENT_PAGE),
                       ZIRERIR_TEST_WATCHDOG_SECONDS="1")
        self.assertIsNotNone(p.window(), p.output())
        time.sleep(2.5)  # well past the 1 s watchdog asked for
        self.assertIsNone(p.proc.poll(), p.output())
        self.assertEqual(named_windows("^" + TITLE + "$"), [])
        self.assertFalse(os.path.exists(self.home.bridge_log))

    def test_web_process_keeps_few_helper_threads(self):
        from crash_window_test import web_processes

        # Garbage enough for several collections and a function hot enough for every compiler
        # tier, so that the script engine has started all the helper threads it ever will.
        busy = """
if (window === window.top && location.protocol === 'zirerir:') {
  window.addEventListener('load', () => {
    let keep = [];
    for (let i = 0; i < 400000; i++) { keep.push({ i, s: 'x' + i }); if (keep.length > 2000) keep = []; }
    const hot = (a, b) => (a * 31 + b) % 1009;
    let t = 0;
    for (let i = 0; i < 5000000; i++) t = hot(t, i);
    setTimeout(() => window.webkit.messageHandlers.zirerir.postMessage(
      JSON.stringify({ cmd: 'zz_busy_done', args: { t } })).catch(() => {}), 1000);
  });
}
"""
        p = self.start(ZIRERIR_TEST_USER_SCRIPT=self.home.script("busy.js", busy))
        done = wait_for(lambda: any(c["cmd"] == "zz_busy_done" for c in self.home.calls()), 60)
        self.assertTrue(done, p.output())
        web = web_processes(p.pid)
        self.assertEqual(len(web), 1, p.output())
        names = []
        for task in os.listdir(f"/proc/{web[0]}/task"):
            with open(f"/proc/{web[0]}/task/{task}/comm") as f:
                names.append(f.read().strip())
        # One marking thread beside the collector's own, one compiler thread.
        self.assertLessEqual(names.count("HeapHelper"), 1, names)
        self.assertLessEqual(names.count("JITWorker"), 1, names)

    def test_window_state_restored(self):
        os.makedirs(os.path.dirname(self.home.state_file))
        with open(self.home.state_file, "w") as f:
            json.dump({"main": {"width": 1400, "height": 900, "x": 100, "y": 60,
                                "maximized": False, "fullscreen": False}}, f)
        p = self.start()
        win = p.window()
        self.assertIsNotNone(win, p.output())
        self.assertEqual(geometry(win), (100, 60, 1400, 900))
        hints = x("xprop", "-id", str(win), "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 1280 by 800", hints)

        x("xdotool", "windowsize", "--sync", str(win), "1500", "950")
        x("xdotool", "windowmove", "--sync", str(win), "20", "30")
        self.assertTrue(wait_for(lambda: geometry(win) == (20, 30, 1500, 950), 60))
        # No wait for the program to take the new geometry in: X hands it its configure events
        # before the close request sent after them.
        subprocess.run([X_CLOSE, str(win)], check=True)
        self.assertEqual(p.wait(60), 0)
        # The web view keeps its data in folders named after the identifier, not the program.
        for base in ("data", "cache"):
            self.assertTrue(os.path.isdir(os.path.join(self.home.root, base, IDENT, "webkit")), base)
            self.assertEqual([n for n in os.listdir(os.path.join(self.home.root, base)) if "lumatrope" in n], [])
        with open(self.home.state_file) as f:
            saved = json.load(f)
        self.assertEqual(saved, {"main": {"width": 1500, "height": 950, "x": 20, "y": 30,
                                          "maximized": False, "fullscreen": False}})

        # The next start is hidden until the page asks, then comes up where it was left.
        p = self.start(ZIRERIR_TEST_USER_SCRIPT=self.home.script("silent.js", SILENT_PAGE))
        self.assertTrue(wait_for(lambda: self.home.withheld("show_main_window"), 60), p.output())
        self.assertEqual(visible_windows(p.pid), [])
        p.stop()
        p = self.start()
        win = p.window()
        self.assertEqual(geometry(win), (20, 30, 1500, 950))


if __name__ == "__main__":
    unittest.main()
