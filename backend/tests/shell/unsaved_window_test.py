"""Closing the real window with work unsaved: the page asks first, a settings change still
waiting is written before the end, and a page that cannot answer does not keep the window.

Runs under Xvfb; the window is closed the way a window manager closes it (WM_DELETE_WINDOW),
the page's script (window_driver.py) clicks and types as a user would.
"""
import json
import os
import signal
import subprocess
import sys
import unittest

from window_test import X_CLOSE, Home, wait_for, x
from window_driver import Driver
from crash_window_test import web_processes

ADD_HTML = r"""
const addHtml = async () => {
  await click($$('#designer-toolbar .tbtn').find((b) => b.title === 'Add'));
  await click(await until('the Add menu', () => byText(document, '.menu .menu-item', 'Add HTML')));
  await until('the widget', () => $('.stage .rect'));
};
const modeToggle = () => $$('#hd-topbar .trigger').find((b) => !b.closest('.pop'));
const question = () => $('[role=alertdialog]');
"""

ASK = ADD_HTML + r"""
run(async () => {
  await designer();
  await addHtml();
  await act({ do: 'close' });
  const dialog = await until('the question', question);
  const seen = { question: $('.question', dialog).textContent, focus: document.activeElement.textContent.trim(),
                 buttons: $$('button', dialog).map((b) => b.textContent.trim()) };
  await act({ do: 'shot', name: 'unsaved-window-question.png' });
  await keys([{ key: 'Escape' }]);
  await until('the question to go', () => !question());
  seen.rects = $$('.stage .rect').length;
  seen.focusAfter = document.activeElement.textContent.trim();
  // Asked again; the test answers with the pointer.
  await act({ do: 'close' });
  const again = await until('the question again', question);
  seen.dontSave = centre(button(again, "Don't Save"));
  return seen;
});
"""

# A change of mode waits 400 ms before it is written; the window closes before that.
PENDING_WRITE = ADD_HTML + r"""
run(async () => {
  await designer();
  await click(modeToggle());
  await act({ do: 'close' });
});
"""

ASK_ONLY = ADD_HTML + r"""
run(async () => {
  await designer();
  await addHtml();
  await act({ do: 'close' });
  await until('the question', question);
});
"""

# Stands in for a page that never answers the close: its answers are dropped on the way.
NO_ANSWER = """
if (window === window.top && window.webkit) {
  const h = window.webkit.messageHandlers.zirerir;
  const post = h.postMessage.bind(h);
  h.postMessage = (text) => (String(text).includes('"answer_close_request"') ? new Promise(() => {}) : post(text));
}
"""


class UnsavedWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def start(self, steps, **env):
        driver = Driver(self.home, "unsaved")
        self.addCleanup(driver.stop)
        driver.actions["close"] = lambda what: subprocess.run([X_CLOSE, str(driver.main_window())], check=True) and None
        program = driver.start(steps, env=env)
        self.addCleanup(program.stop)
        return driver, program

    def settings(self):
        path = os.path.join(self.home.root, "programdata", "Tessellink", "Lumatrope", "Zirerir", "settings.json")
        with open(path) as f:
            return json.load(f)

    def test_close_asks_escape_cancels_dont_save_ends(self):
        driver, program = self.start(ASK)
        seen = driver.finish(90)
        self.assertEqual(seen["question"], "Save changes to “New Project”?")
        self.assertEqual(seen["buttons"], ["Save", "Don't Save", "Cancel"])
        self.assertEqual(seen["focus"], "Save")
        # Cancelled: the window and the design stay.
        self.assertEqual(seen["rects"], 1)
        self.assertIsNone(program.proc.poll(), program.output())
        x("xdotool", "mousemove", "--window", str(driver.main_window()), *map(str, seen["dontSave"]))
        x("xdotool", "click", "1")
        self.assertEqual(program.wait(60), 0, program.output())

    def test_a_waiting_settings_write_is_written_before_the_end(self):
        driver, program = self.start(PENDING_WRITE)
        driver.finish(90)
        self.assertEqual(program.wait(60), 0, program.output())
        self.assertEqual(self.settings().get("mode"), "light")

    def test_a_page_that_does_not_answer_does_not_keep_the_window(self):
        driver, program = self.start(NO_ANSWER + PENDING_WRITE)
        driver.finish(90)
        self.assertEqual(program.wait(60), 0, program.output())
        self.assertIn("the page did not answer the close of the window; closing", program.output())

    def test_the_web_process_gone_while_asking_ends_the_program(self):
        driver, program = self.start(ASK_ONLY)
        driver.finish(90)
        for pid in web_processes(program.pid):
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(program.wait(60), 0, program.output())
        self.assertIn("while the window was closing", program.output())


if __name__ == "__main__":
    unittest.main()
