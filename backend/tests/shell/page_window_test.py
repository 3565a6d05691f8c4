"""The page in the real window: its preferences over a restart, its command road over time.

Runs under Xvfb; the page's script (see window_driver.py) drives the top bar's own menus.
"""
import json
import os
import shutil
import subprocess
import sys
import unittest

from window_test import IDENT, X_CLOSE, Home, wait_for
from window_driver import Driver

# What the page is in: the document's attributes and the texts of the top bar and toolbar.
SHOWN = r"""
const shown = () => ({
  theme: document.documentElement.getAttribute('data-theme'),
  mode: document.documentElement.getAttribute('data-mode'),
  lang: document.documentElement.getAttribute('lang'),
  themeLabel: $('#hd-topbar .pop .trigger .value').textContent.trim(),
  languageLabel: $$('#hd-topbar .pop .trigger .value')[1].textContent.trim(),
  modeLabel: $$('#hd-topbar .trigger').find((b) => !b.closest('.pop')).getAttribute('aria-label'),
  toolbar: $$('#designer-toolbar .tbtn').map((b) => b.textContent.replace('▾', '').trim()),
  accent: getComputedStyle(document.documentElement).getPropertyValue('--accent').trim(),
});
"""

CHOOSE = SHOWN + r"""
run(async () => {
  await designer();
  const before = shown();
  const [themeTrigger, languageTrigger] = $$('#hd-topbar .pop > .trigger');
  await click(themeTrigger);
  await click(await until('the theme menu', () => byText(document, '#hd-topbar [role=option]', 'Dragonera')));
  await click($$('#hd-topbar .trigger').find((b) => !b.closest('.pop')));
  await click(languageTrigger);
  await click(await until('the language menu', () => byText(document, '#hd-topbar [role=option]', 'Deutsch')));
  await until('German', () => $('#designer-toolbar .tbtn').textContent.includes('Datei'));
  await act({ do: 'shot', name: 'page-window-chosen.png' });
  return { before, after: shown() };
});
"""

RESTARTED = SHOWN + r"""
run(async () => {
  // the page may not have mounted yet when this runs; what it shows first is the splash
  const first = await until('the first view', () => $('.splash, #designer-toolbar'));
  const splashFirst = first.matches('.splash') && !$('#designer-toolbar');
  await designer();
  await settled();
  await act({ do: 'shot', name: 'page-window-restarted-SHOT.png' });
  return { ...shown(), splashFirst };
});
"""


class PageWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.programs = []
        self.addCleanup(lambda: [p.stop() for p in self.programs])

    def drive(self, name, steps, timeout=90):
        driver = Driver(self.home, name)
        self.addCleanup(driver.stop)
        self.programs.append(driver.start(steps))
        return driver, driver.finish(timeout)

    def settings(self):
        path = os.path.join(os.path.dirname(self.home.store), "settings.json")
        try:
            with open(path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def test_preferences_survive_restart(self):
        driver = Driver(self.home, "choose")
        self.addCleanup(driver.stop)
        program = driver.start(CHOOSE)
        self.programs.append(program)
        chosen = driver.finish(90)
        self.assertEqual({k: chosen["before"][k] for k in ("theme", "mode", "lang")},
                         {"theme": "illetes", "mode": "dark", "lang": "en"})
        expected = {"theme": "dragonera", "mode": "light", "lang": "de", "themeLabel": "Dragonera",
                    "languageLabel": "Deutsch", "modeLabel": "Hell/Dunkel umschalten",
                    "toolbar": ["Datei", "Hinzufügen", "Player"]}
        shown = {k: chosen["after"][k] for k in expected}
        self.assertEqual(shown, expected)
        self.assertNotEqual(chosen["after"]["accent"], chosen["before"]["accent"])

        # Written to settings.json once the choice settles; the window closes as a user closes it.
        stored = wait_for(lambda: (s := self.settings()) and s.get("language") == "de" and s, 60)
        self.assertTrue(stored, self.settings())
        self.assertEqual({k: stored.get(k) for k in ("theme", "mode", "language")},
                         {"theme": "dragonera", "mode": "light", "language": "de"})
        subprocess.run([X_CLOSE, str(program.window())], check=True)
        self.assertEqual(program.wait(60), 0, program.output())

        # Up again in them: with the web view's own storage, and with settings.json alone.
        webkit_data = os.path.join(self.home.root, "data", IDENT, "webkit")
        self.assertTrue(os.path.isdir(webkit_data))
        for case in ("kept", "storage-gone"):
            with self.subTest(case=case):
                if case == "storage-gone":
                    shutil.rmtree(webkit_data)
                again = Driver(self.home, case)
                self.addCleanup(again.stop)
                p = again.start(RESTARTED, SHOT=case)
                self.programs.append(p)
                seen = again.finish(90)
                p.stop()
                self.assertTrue(seen["splashFirst"], "the page did not start behind its splash")
                self.assertEqual({k: seen[k] for k in expected}, expected)
                self.assertEqual(seen["accent"], chosen["after"]["accent"])

    def test_commands_pass_after_garbage_collection(self):
        # The bridge's handler object is a wrapper the collector may drop; the page must still
        # reach the program long after start-up.
        _, seen = self.drive("garbage", r"""
run(async () => {
  await designer();
  let junk = [];
  for (let i = 0; i < 300; i++) { junk.push(new Array(100000).fill(i)); if (junk.length > 20) junk = []; }
  // A collection has run once an object nothing holds is gone.
  const canary = new WeakRef({});
  await until('a garbage collection', () => {
    junk.push(new Array(100000).fill(0));
    if (junk.length > 20) junk = [];
    return canary.deref() === undefined;
  }, 60000);
  junk = null;
  const h = window.webkit.messageHandlers.zirerir;
  const reply = JSON.parse(await h.postMessage(JSON.stringify({ cmd: 'app_version', args: {} })));
  return { reply, own: Object.getOwnPropertyNames(h) };
});
""")
        self.assertIn("ok", seen["reply"], seen)
        calls = [c for c in self.home.calls() if c["cmd"] == "app_version"]
        self.assertTrue(calls)
        self.assertEqual({c["verdict"] for c in calls}, {"accepted"}, calls)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
