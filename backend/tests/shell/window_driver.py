"""Driving the real window as a user would, for the end-to-end window tests.

The test build adds a script to every frame (ZIRERIR_TEST_USER_SCRIPT). That script talks
to a small HTTP server of the test on 127.0.0.1 (`Driver`): it asks it for real X input
(pointer drags, clicks, keys), for answers to the native file dialogs (typed into the GTK
dialog itself), for screenshots, and hands it its findings. The server answers each request
when the action is done, so the page's script reads as a plain sequence of steps.
"""
import http.server
import json
import os
import queue
import struct
import subprocess
import threading
import time
import zlib

from window_test import Program, visible_windows, wait_for, x

SHOTS = os.environ.get("ZIRERIR_SHOTS", os.path.join(os.getcwd(), "gui-screenshots"))

# Helpers of the page's script; CONTROL is the driver's address. `run(steps)` runs once in
# the top document of the app's own page and reports a failure with its stack.
PRELUDE = r"""
const CONTROL = 'CONTROL_URL';
const send = async (what) => {
  const r = await fetch(CONTROL + '/act', { method: 'POST', body: JSON.stringify(what) });
  const answer = await r.json();
  if (answer.error) throw new Error(what.do + ': ' + answer.error);
  return answer;
};
// A drag runs here step by step, each step once the page has seen the one before; a shot is
// taken once the page has drawn what it holds.
const act = async (what) => {
  if (what.do === 'drag') return drag(what.from, what.to, what.steps ?? 8);
  if (what.do === 'shot') await frames(3);
  return send(what);
};
const report = (name, value) => act({ do: 'report', name, value });
// Resolves after the page has drawn n more frames: what the last change set off is laid out.
const frames = (n = 2) => new Promise((resolve) => {
  const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
  step(n);
});
// Resolves once no finite animation or transition runs: a drawer has slid in, a fade is over.
const settled = async () => {
  await until('the page to come to rest', () => document.getAnimations().every((a) =>
    a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity));
  await frames();
};
const until = (what, pred, ms = 20000) => new Promise((resolve, reject) => {
  const t0 = performance.now();
  const tick = () => {
    let v;
    try { v = pred(); } catch (e) { v = undefined; }
    if (v) resolve(v);
    else if (performance.now() - t0 > ms) reject(new Error('timed out waiting for ' + what));
    else setTimeout(tick, 25);
  };
  tick();
});
const $ = (sel, root = document) => root.querySelector(sel);
const $$ = (sel, root = document) => [...root.querySelectorAll(sel)];
const byText = (root, sel, text) => $$(sel, root).find((b) => b.textContent.trim() === text);
const button = (root, text) => byText(root, 'button', text);
const fill = (input, value) => {
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
};
// A field of the inspector committed as a user does: typed, then Enter (a change event).
const commit = (input, value) => {
  input.focus();
  fill(input, String(value));
  input.dispatchEvent(new Event('change', { bubbles: true }));
  input.blur();
};
const centre = (el) => {
  const r = el.getBoundingClientRect();
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
};
// A real click of the pointer at the centre of el, which must be what is hit there.
const click = async (el) => {
  const [cx, cy] = centre(el);
  const hit = document.elementFromPoint(cx, cy);
  if (hit !== el && !el.contains(hit)) {
    throw new Error('a click on ' + el.outerHTML.slice(0, 60) + ' would land on ' + (hit ? hit.outerHTML.slice(0, 60) : 'nothing'));
  }
  await pointer({ do: 'click', at: [cx, cy] });
};
// Real keys. The window hands them to the page a little after the X server has them, and a
// pointer action can overtake them; a closing press of Right Shift, which types nothing, tells
// when all of them are in.
let keysIn = 0;
addEventListener('keyup', (e) => e.code === 'ShiftRight' && keysIn++, true);
const keys = async (items) => {
  const want = keysIn + 1;
  await act({ do: 'keys', items: [...items, { key: 'Shift_R' }] });
  await until('the keys to reach the page', () => keysIn >= want);
};
// A real pointer action (a click or a drag) asked of the driver; resolves once its closing
// button release has reached the page and the page has drawn what it did.
let releasesIn = 0;
addEventListener('mouseup', () => releasesIn++, true);
const pointer = async (what) => {
  const want = releasesIn + 1;
  await act(what);
  await until('the pointer to reach the page', () => releasesIn >= want);
  await frames();
};
// The pointer's own events as the page receives them: a drag's next step waits for the last.
let movesIn = 0;
let pressesIn = 0;
let liftsIn = 0;
addEventListener('pointermove', () => movesIn++, true);
addEventListener('pointerdown', () => pressesIn++, true);
addEventListener('pointerup', () => liftsIn++, true);
const moveTo = async (at) => {
  const want = movesIn + 1;
  const { moved } = await send({ do: 'move', at });
  if (moved) await until('the pointer move to ' + at + ' to reach the page', () => movesIn >= want);
};
const drag = async (from, to, steps) => {
  await moveTo(from);
  const pressed = pressesIn + 1;
  await send({ do: 'down' });
  await until('the press to reach the page', () => pressesIn >= pressed);
  for (let i = 1; i <= steps; i++) {
    await moveTo([Math.round(from[0] + (to[0] - from[0]) * i / steps), Math.round(from[1] + (to[1] - from[1]) * i / steps)]);
  }
  const lifted = liftsIn + 1;
  await send({ do: 'up' });
  await until('the release to reach the page', () => liftsIn >= lifted);
  return {};
};
const toasts = () => $$('.toast').map((e) => e.textContent.trim());
// The text of the next toast to come up; ask before the step that shows it.
const nextToast = (what, ms = 20000) => new Promise((resolve, reject) => {
  const seen = new Set($$('.toast'));
  const timer = setTimeout(() => { watch.disconnect(); reject(new Error('timed out waiting for ' + what)); }, ms);
  const watch = new MutationObserver(() => {
    const fresh = $$('.toast').find((e) => !seen.has(e));
    if (!fresh) return;
    clearTimeout(timer);
    watch.disconnect();
    resolve(fresh.textContent.trim());
  });
  watch.observe(document.body, { childList: true, subtree: true });
});
// The inspector's open section and its fields by caption.
const section = () => $('.inspector-panel .section');
const caption = (el) => ([...el.childNodes].find((n) => n.nodeType === 3 && n.textContent.trim()) || { textContent: '' })
  .textContent.trim();
const field = (text) => {
  const f = $$('.field', section()).find((e) => caption(e) === text);
  if (!f) throw new Error('no field ' + text);
  return f;
};
const input = (text) => $('input, select', field(text));
const designer = () => until('the designer', () => !$('.splash') && $('#designer-toolbar'));
// Opens the players drawer, adds a card and saves it; the drawer stays open.
const addPlayer = async (name, address, password) => {
  button($('#designer-toolbar'), 'Players').click();
  const drawer = await until('the players drawer', () => $('.drawer'));
  button(drawer, '+ Add Player').click();
  const card = await until('a card', () => $('.player-row', drawer));
  const [nameInput, ipInput, , passwordInput] = $$('input.pf', card);
  fill(nameInput, name);
  fill(ipInput, address);
  fill(passwordInput, password);
  button(card, 'Save').click();
  return { drawer, card };
};
const menu = async (title, item) => {
  const bar = $('#designer-toolbar');
  const trigger = $$('button', bar).find((b) => b.title === title);
  trigger.click();
  const entry = await until(title + ' / ' + item, () => $$('.menu .menu-item', bar).find((b) => b.textContent.trim() === item));
  if (entry.disabled) throw new Error(item + ' is disabled');
  entry.click();
};
const run = (steps) => {
  if (window !== window.top || location.protocol !== 'zirerir:') return;
  const go = () => steps().then(
    (value) => act({ do: 'done', value: value === undefined ? null : value }),
    (e) => act({ do: 'failed', error: String(e) + '\n' + String((e && e.stack) || '') }).catch(() => {}));
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', go); else go();
};
"""


def make_media(folder, faststart=False):
    """A 10 s test clip.mp4 in folder and the same as an HLS stream index.m3u8; the clip's path."""
    clip = os.path.join(folder, "clip.mp4")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-t", "10",
                    "-pix_fmt", "yuv420p", "-c:v", "libx264", "-profile:v", "baseline", "-g", "25",
                    *(["-movflags", "+faststart"] if faststart else []), clip], check=True, timeout=60)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-i", clip, "-c", "copy", "-f", "hls", "-hls_time", "1",
                    "-hls_playlist_type", "vod", os.path.join(folder, "index.m3u8")], check=True, timeout=60)
    return clip


def png(width, height, rgb):
    """A plain RGB picture of one colour with a darker diagonal band."""
    rows = b""
    for y in range(height):
        row = bytearray([0])
        for col in range(width):
            dark = abs(col * height // width - y) < height // 8
            row += bytes(c // 3 if dark else c for c in rgb)
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def fixture_server(test, handler):
    """Serves a test's pages on 127.0.0.1 until the test's clean-up; returns the base URL."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return f"http://127.0.0.1:{server.server_port}"


def pointer_at():
    out = x("xdotool", "getmouselocation", "--shell")
    vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return vals.get("X"), vals.get("Y")


def grab(win):
    """What the window shows now, as raw RGB bytes; empty when it cannot be read."""
    r = subprocess.run(["import", "-window", str(win), "-depth", "8", "rgb:-"], capture_output=True, timeout=60)
    return r.stdout if r.returncode == 0 else b""


def settled(win, ready, timeout=60):
    """The window's picture once it is ready(picture) and the next grab shows the same."""
    last = None
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        shot = grab(win)
        if shot and shot == last and ready(shot):
            return shot
        last = shot
    raise RuntimeError(f"window {win} did not settle")


class PageFailed(AssertionError):
    pass


class Driver:
    """The test's side of the page script: X input, dialog answers, reports."""

    def __init__(self, home, name):
        self.home = home
        self.name = name
        self.program = None
        self.reports = {}
        self.actions = {}  # the test's own steps, by name: what -> answer
        self.outcome = queue.Queue()
        self.lock = threading.Lock()
        driver = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                try:
                    what = json.loads(self.rfile.read(length) or b"{}")
                    answer = driver.perform(what)
                except Exception as e:  # the page sees the failure as a rejected step
                    answer = {"error": f"{type(e).__name__}: {e}"}
                body = json.dumps(answer).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_port}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def script(self, steps_js, **subst):
        text = PRELUDE.replace("CONTROL_URL", self.url) + steps_js
        for k, v in subst.items():
            text = text.replace(k, v)
        return self.home.script(f"{self.name}-{time.monotonic_ns()}.js", text)

    def start(self, steps_js, env=None, **subst):
        """Starts the program with the page's script; the caller stops it."""
        env = dict(env or {})
        env["ZIRERIR_TEST_USER_SCRIPT"] = self.script("(() => {" + steps_js + "})();", **subst)
        self.program = Program(self.home, **env)
        return self.program

    def finish(self, timeout=90):
        """Waits for the page's script to end; returns its value or raises its failure."""
        try:
            kind, value = self.outcome.get(timeout=timeout)
        except queue.Empty:
            raise PageFailed("the page's script did not finish; program output:\n" + self.program.output())
        if kind == "failed":
            raise PageFailed(value + "\nprogram output:\n" + self.program.output())
        return value

    # Actions --------------------------------------------------------------------------

    def main_window(self):
        win = self.program.window(timeout=60)
        if win is None:
            raise RuntimeError("no window")
        return win

    def perform(self, what):
        kind = what.get("do")
        if kind == "report":
            with self.lock:
                self.reports.setdefault(what["name"], []).append(what.get("value"))
            return {}
        if kind in ("done", "failed"):
            self.outcome.put((kind, what.get("value") if kind == "done" else what.get("error", "")))
            return {}
        if kind == "shot":
            return {"file": self.screenshot(what["name"])}
        if kind in self.actions:
            return self.actions[kind](what) or {}
        with self.lock:  # one user at the keyboard
            if kind == "move":
                return {"moved": self.move(what["at"])}
            elif kind in ("down", "up"):
                x("xdotool", "mouse" + kind, "1")
            elif kind == "click":
                win = self.main_window()
                x("xdotool", "mousemove", "--window", str(win), *map(str, what["at"]))
                x("xdotool", "click", "1")
            elif kind == "keys":
                self.focus(self.main_window())
                for item in what.get("items", []):
                    if "type" in item:
                        x("xdotool", "type", "--delay", "20", item["type"])
                    else:
                        x("xdotool", "key", item["key"])
            elif kind == "dialog":
                self.answer_dialog(what.get("path"), what.get("save", False))
            else:
                raise ValueError(f"unknown action {kind!r}")
        return {}

    def focus(self, win):
        x("xdotool", "windowfocus", "--sync", str(win))

    def move(self, at):
        """Moves the pointer to a point of the main window; whether it went anywhere (no event
        comes of a move to where it is)."""
        before = pointer_at()
        x("xdotool", "mousemove", "--window", str(self.main_window()), *map(str, at))
        return pointer_at() != before

    def answer_dialog(self, path, save):
        """Types path into the GTK file dialog that comes up, or cancels it when path is None.
        Each key step waits until the dialog has drawn what the keys before it did."""
        main = self.main_window()
        found = wait_for(lambda: [w for w in visible_windows(self.program.pid) if w != main], 60)
        if not found:
            raise RuntimeError("no file dialog came up")
        dialog = found[0]
        # The chooser fills its widgets after it maps: it has drawn something and holds still.
        drawn = settled(dialog, lambda shot: len(set(shot[i:i + 3] for i in range(0, len(shot), 3 * 97))) > 1)
        self.focus(dialog)
        if path is None:
            x("xdotool", "key", "Escape")
        else:
            # Save: the name field has the focus and takes a whole path. Open: Ctrl+L opens
            # the location field.
            x("xdotool", "key", "ctrl+a" if save else "ctrl+l")
            drawn = settled(dialog, lambda shot: shot != drawn)
            if not save:
                x("xdotool", "key", "ctrl+a")
            x("xdotool", "type", "--delay", "15", path)
            # The typed path is in the field (and any completion it set off) before Enter.
            settled(dialog, lambda shot: shot != drawn)
            # The chooser sometimes takes the first Return for the location field's completion
            # and stays open with the path typed: Return again while it is still up.
            for _ in range(3):
                x("xdotool", "key", "Return")
                if wait_for(lambda: dialog not in visible_windows(self.program.pid), 15):
                    return
        if not wait_for(lambda: dialog not in visible_windows(self.program.pid), 60):
            raise RuntimeError("the file dialog stayed open")

    def screenshot(self, name):
        # The page asks for it once it has drawn the state it shows (see act in PRELUDE).
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name)
        subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=30)
        return path
