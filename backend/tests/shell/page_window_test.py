"""The page in the real window: its preferences over a restart, its command road over time.

Runs under Xvfb; the page's script (see window_driver.py) drives the top bar's own menus.
"""
import json
import os
import shutil
import sys
import unittest

from window_test import IDENT, Home
from window_driver import Driver


class PageWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.programs = []
        self.addCleanup(lambda: [p.stop() for p in self.programs])

    def drive(self, name, steps, timeout=50):
        driver = Driver(self.home, name)
        self.addCleanup(driver.stop)
        self.programs.append(driver.start(steps))
        return driver, driver.finish(timeout)

    def test_commands_pass_after_garbage_collection(self):
        # The bridge's handler object is a wrapper the collector may drop; the page must still
        # reach the program long after start-up.
        _, seen = self.drive("garbage", r"""
run(async () => {
  await designer();
  let junk = [];
  for (let i = 0; i < 300; i++) { junk.push(new Array(100000).fill(i)); if (junk.length > 20) junk = []; }
  junk = null;
  await sleep(300);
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
