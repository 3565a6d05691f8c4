"""The user's work outlives the window's web process and the program itself: a draft kept in
the settings folder comes back, still unsaved, with the feedback form's text, and a normal
close leaves no draft behind.

Runs under Xvfb; the web process and the program are ended with SIGKILL as a crash would end
them, the page's script (window_driver.py) clicks and types as a user would.
"""
import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import unittest

from window_test import X_CLOSE, Home, wait_for, x
from window_driver import Driver
from crash_window_test import web_processes

# Every toast's text, also of those that have left again; typing; a drawer done sliding in.
COMMON = r"""
const type = (text) => keys([{ type: text }]);
const toastsSeen = [];
const watchToasts = () => new MutationObserver(() => {
  for (const t of $$('.toast')) if (!toastsSeen.includes(t.textContent.trim())) toastsSeen.push(t.textContent.trim());
}).observe(document.body, { childList: true, subtree: true });
const settled = (drawer) => until('the drawer to settle', () => drawer.getAnimations().length === 0);
"""

# Each load of the page asks which it is: the first makes the work, a later one finds it again.
STEPS = COMMON + r"""
const question = () => $('[role=alertdialog]');
const row = (drawer, label) => $$('label.row', drawer).find((r) => $('.lbl', r).textContent.trim() === label);
const openFeedback = async () => {
  await click($$('#hd-topbar .trigger').find((b) => b.getAttribute('aria-label') === 'Menu'));
  await click(byText(await until('the main menu', () => $('#hd-topbar [role=menu]')), 'button', 'Feedback'));
  const drawer = await until('the feedback drawer', () => $('.drawer.feedback'));
  await settled(drawer);
  return drawer;
};
run(async () => {
  watchToasts();
  await designer();
  const { phase } = await act({ do: 'phase' });
  if (phase === 0) {
    await click($$('#designer-toolbar .tbtn').find((b) => b.title === 'Add'));
    await click(await until('the Add menu', () => byText(document, '.menu .menu-item', 'Add HTML')));
    await until('the widget', () => $('.stage .rect'));
    const drawer = await openFeedback();
    await click($('input', row(drawer, 'Name')));
    await type('Ada Quay');
    await click($('.editor', drawer));
    await type('It broke');
    await until('the typed text', () => $('.editor', drawer).textContent === 'It broke');
    await act({ do: 'kept' });
    await new Promise(() => {});  // this page ends here, killed
  }
  await until('the recovered toast', () => toastsSeen.some((t) => t.startsWith('Recovered')));
  const seen = { toasts: toastsSeen.slice(), rects: $$('.stage .rect').length,
                 name: $('#designer-toolbar .project-name').textContent.trim() };
  const drawer = await openFeedback();
  seen.feedbackName = $('input', row(drawer, 'Name')).value;
  seen.message = $('.editor', drawer).textContent;
  await keys([{ key: 'Escape' }]);
  await until('the drawer to close', () => !$('.drawer'));
  // Still unsaved: the close asks.
  await act({ do: 'close' });
  seen.dontSave = centre(button(await until('the question', question), "Don't Save"));
  return seen;
});
"""


# An upload running when the web process dies, to a player that answers only when released.
UPLOAD = COMMON + r"""
const pill = () => $('.player-row .pill');
run(async () => {
  watchToasts();
  await designer();
  const { phase } = await act({ do: 'phase' });
  await click(button($('#designer-toolbar'), 'Players'));
  await settled(await until('the players drawer', () => $('.drawer')));
  if (phase === 0) {
    await click($('.player-row .upload-icon-btn'));
    await act({ do: 'held' });
    await new Promise(() => {});  // this page ends here, killed
  }
  const seen = { during: await until('the running upload', () => $('.spinner', pill()) && pill().className) };
  await act({ do: 'release' });
  seen.after = await until('the result', () => !$('.spinner', pill()) && pill().textContent.trim());
  seen.toast = await until('the toast', () => toastsSeen.find((t) => t.startsWith('Upload to')));
  return seen;
});
"""


class HeldPlayer:
    """Holds every request until released, then answers 503."""

    def __init__(self):
        self.asked = threading.Event()
        self.release = threading.Event()
        held = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                held.asked.set()
                held.release.wait(60)
                self.send_response(503)
                self.send_header("Content-Length", "0")
                self.end_headers()

            do_POST = do_GET

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.release.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class DraftWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.draft = os.path.join(self.home.root, "programdata", "Tessellink", "Lumatrope", "Zirerir", "draft.json")
        self.driver = Driver(self.home, "draft")
        self.addCleanup(self.driver.stop)
        self.phase = 0
        self.kept = threading.Event()
        self.driver.actions["phase"] = self.next_phase
        self.driver.actions["kept"] = self.wait_kept
        self.driver.actions["close"] = lambda what: subprocess.run(
            [X_CLOSE, str(self.driver.main_window())], check=True) and None

    def next_phase(self, what):
        self.phase += 1
        return {"phase": self.phase - 1}

    def stored(self):
        try:
            with open(self.draft) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_kept(self, what):
        """Until the draft on disk holds the widget and the typed text."""
        def holds():
            d = self.stored()
            return d and len(d["design"]["widgets"]) == 1 and d["feedback"]["name"] == "Ada Quay" \
                and "It broke" in d["feedback"]["message"] and d["unsaved"]
        if not wait_for(holds, 60):
            raise AssertionError(f"the draft does not hold the work: {self.stored()}")
        self.kept.set()

    def until_kept(self, program):
        """Until the first page has made its work and the draft holds it; its failure if it failed."""
        def settled():
            return self.kept.is_set() or not self.driver.outcome.empty()
        wait_for(settled, 60)
        if not self.kept.is_set():
            kind, value = self.driver.outcome.get() if not self.driver.outcome.empty() else ("timeout", "")
            self.fail(f"the first page did not make its work ({kind}): {value}\n{program.output()}")

    def start(self, steps=STEPS):
        program = self.driver.start(steps)
        self.addCleanup(program.stop)
        return program

    def check_recovered_then_close(self, program):
        seen = self.driver.finish(90)
        self.assertIn("Recovered unsaved work on “New Project”", seen["toasts"])
        self.assertEqual((seen["rects"], seen["name"]), (1, "New Project"))
        self.assertEqual((seen["feedbackName"], seen["message"]), ("Ada Quay", "It broke"))
        x("xdotool", "mousemove", "--window", str(self.driver.main_window()), *map(str, seen["dontSave"]))
        x("xdotool", "click", "1")
        self.assertEqual(program.wait(60), 0, program.output())
        self.assertFalse(os.path.exists(self.draft))

    def test_work_comes_back_after_its_web_process_is_killed(self):
        program = self.start()
        self.until_kept(program)
        for pid in web_processes(program.pid):
            os.kill(pid, signal.SIGKILL)
        self.check_recovered_then_close(program)

    def test_work_comes_back_at_the_next_start_after_the_program_is_killed(self):
        first = self.start()
        self.until_kept(first)
        first.stop()
        self.check_recovered_then_close(self.start())

    def test_an_upload_running_when_the_web_process_dies_shows_and_ends_on_its_card(self):
        player = HeldPlayer()
        self.addCleanup(player.stop)
        settings = os.path.dirname(self.draft)
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.json"), "w") as f:
            json.dump({"players": [{"id": "player-a", "name": "Lobby", "ip": f"127.0.0.1:{player.httpd.server_port}",
                                    "https": False, "dwsUsername": "admin", "dwsPassword": ""}]}, f)
        self.driver.actions["held"] = lambda what: (player.asked.wait(60), self.kept.set()) and None
        self.driver.actions["release"] = lambda what: player.release.set()
        program = self.start(UPLOAD)
        self.until_kept(program)
        for pid in web_processes(program.pid):
            os.kill(pid, signal.SIGKILL)
        seen = self.driver.finish(90)
        self.assertIn("uploading", seen["during"])
        self.assertEqual(seen["after"], "✕ Error")
        self.assertTrue(seen["toast"].startswith("Upload to Lobby failed: "), seen)


if __name__ == "__main__":
    unittest.main()
