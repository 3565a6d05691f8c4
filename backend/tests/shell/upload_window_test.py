"""The designer window under Xvfb uploading its design to a fake player on loopback.

A script injected by the test build (ZIRERIR_TEST_USER_SCRIPT) drives the page through its
own controls, as a user would, and reports what the card showed through calls of the bridge,
which the test build records in ZIRERIR_TEST_BRIDGE_LOG.
"""
import json
import os
import subprocess
import sys
import unittest

from window_test import Home, Program, wait_for

FAKE_PLAYER = os.environ.get("ZIRERIR_FAKE_PLAYER", "zirerir-fake-player")
SHOTS = os.environ.get("ZIRERIR_SHOTS", os.path.join(os.getcwd(), "gui-screenshots"))
PASSWORD = "s3cret"

DRIVER = r"""
(() => {
  if (window !== window.top || location.protocol !== 'zirerir:') return;
  const h = window.webkit.messageHandlers.zirerir;
  const report = (cmd, args) => h.postMessage(JSON.stringify({ cmd, args })).catch(() => {});
  const until = (what, pred, ms = 20000) => new Promise((resolve, reject) => {
    const t0 = performance.now();
    const tick = () => {
      const v = pred();
      if (v) resolve(v);
      else if (performance.now() - t0 > ms) reject(new Error('timed out waiting for ' + what));
      else setTimeout(tick, 20);
    };
    tick();
  });
  // The window shows what the page holds once it has drawn two more frames.
  const drawn = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const button = (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const fill = (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const texts = (root, sel) => [...root.querySelectorAll(sel)].map((e) => e.textContent.trim());
  const deviceRows = (card) => {
    const cells = texts(card, '.device-info dt, .device-info dd');
    const rows = [];
    for (let i = 0; i + 1 < cells.length; i += 2) rows.push([cells[i], cells[i + 1]]);
    return rows;
  };

  // Every value the spinner's tooltip (the stage) and the progress line took, in order,
  // also when several changes fall between two observer callbacks.
  function trace(card) {
    const stages = [];
    const messages = [];
    const push = (list, v) => { if (v && list.at(-1) !== v) list.push(v); };
    const seenSpinner = (n) => n.nodeType === 1 && n.classList.contains('spinner');
    const inLine = (n) => n.parentElement && n.parentElement.classList.contains('progress-msg');
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'attributes' && seenSpinner(r.target)) push(stages, r.oldValue);
        if (r.type === 'characterData' && inLine(r.target)) push(messages, r.oldValue);
        for (const n of r.addedNodes) {
          if (seenSpinner(n)) push(stages, n.getAttribute('title'));
          if (n.nodeType === 1 && n.classList.contains('progress-msg')) push(messages, n.textContent);
        }
        for (const n of r.removedNodes) {
          if (seenSpinner(n)) push(stages, n.getAttribute('title'));
          if (n.nodeType === 1 && n.classList.contains('progress-msg')) push(messages, n.textContent);
        }
      }
    }).observe(card, { subtree: true, childList: true, attributes: true, attributeFilter: ['title'],
                       attributeOldValue: true, characterData: true, characterDataOldValue: true });
    return { stages, messages };
  }

  async function openDrawer() {
    await until('the designer', () => !document.querySelector('.splash') && document.querySelector('#designer-toolbar'));
    button(document.querySelector('#designer-toolbar'), 'Players').click();
    return until('the drawer', () => document.querySelector('.drawer'));
  }

  async function addAndUpload() {
    const drawer = await openDrawer();
    button(drawer, '+ Add Player').click();
    const card = await until('a card', () => drawer.querySelector('.player-row'));
    const [name, ip, , password] = card.querySelectorAll('input.pf');
    fill(name, 'Foyer');
    fill(ip, 'ADDRESS');
    fill(password, 'PASSWORD');
    button(card, 'Save').click();
    const seen = trace(card);
    card.querySelector('.upload-icon-btn').click();
    await until('the end of the upload', () => card.querySelector('.pill.success, .pill.err'), 40000);
    // What comes with the end: the device's rows and the toast. The test judges what is there.
    await until('the upload to be shown', () => deviceRows(card).length && document.querySelector('.toast'))
      .catch(() => {});
    await drawn();
    report('zz_uploaded', {
      stages: seen.stages,
      messages: seen.messages,
      pill: card.querySelector('.pill').textContent.trim(),
      error: texts(card, '.err-msg'),
      device: deviceRows(card),
      toasts: texts(document, '.toast'),
    });
  }

  async function reopen() {
    const drawer = await openDrawer();
    const cards = [...drawer.querySelectorAll('.player-row')];
    for (const c of cards) c.querySelector('.toggle-btn').click();
    await until('the cards to open', () => cards.every((c) => c.querySelector('input.pf') && deviceRows(c).length))
      .catch(() => {});
    await drawn();
    report('zz_cards', cards.map((c) => ({
      name: c.querySelector('.name').textContent.trim(),
      pill: c.querySelector('.pill').textContent.trim(),
      fields: [...c.querySelectorAll('input.pf')].map((i) => i.value),
      device: deviceRows(c),
    })));
  }

  (SCENARIO === 'upload' ? addAndUpload() : reopen())
    .catch((e) => report('zz_failed', { error: String((e && e.stack) || e) }));
})();
"""


class UploadWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.settings_dir = os.path.dirname(self.home.store)

    def run_window(self, name, scenario, address, until_cmd, shot, before_stop=lambda: None):
        """Starts the program with the driver, waits for its report, screenshots, stops it."""
        script = self.home.script(f"{name}.js", DRIVER.replace("SCENARIO", json.dumps(scenario))
                                  .replace("ADDRESS", address).replace("PASSWORD", PASSWORD))
        program = Program(self.home, ZIRERIR_TEST_USER_SCRIPT=script)
        try:
            got = wait_for(lambda: [c for c in self.home.calls() if c["cmd"] in (until_cmd, "zz_failed")], 60)
            self.assertTrue(got, "no report from the page; program output:\n" + program.output())
            self.assertEqual(got[0]["cmd"], until_cmd, got[0]["args"])
            os.makedirs(SHOTS, exist_ok=True)
            # The page reports once it has drawn what it reports.
            subprocess.run(["import", "-window", "root", os.path.join(SHOTS, shot)], capture_output=True)
            before_stop()
            return json.loads(got[0]["args"]), self.home.calls()
        finally:
            program.stop()

    def settings(self):
        path = os.path.join(self.settings_dir, "settings.json")
        if not os.path.exists(path):
            return None, ""
        with open(path) as f:
            text = f.read()
        try:
            return json.loads(text), text
        except ValueError:
            return None, text

    def test_upload_to_fake_player_and_restart(self):
        fake = subprocess.Popen([FAKE_PLAYER, "--password", PASSWORD, "--lifetime", "110"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: fake.poll() is None and (fake.kill(), fake.wait()))
        port = int(fake.stdout.readline().split()[1])
        address = f"127.0.0.1:{port}"

        def saved_with_identity():
            settings, text = self.settings()
            players = (settings or {}).get("players") or []
            return (settings, text) if players and players[0].get("model") else None

        saved = []
        shown, calls = self.run_window("first", "upload", address, "zz_uploaded", "upload-window-uploaded.png",
                                       lambda: saved.append(wait_for(saved_with_identity, 60)))
        self.assertEqual(shown["pill"], "● Uploaded", shown)
        self.assertEqual(shown["stages"], ["starting", "connecting", "compiling", "uploading-background",
                                           "uploading-script", "rebooting", "done"])
        self.assertEqual(shown["messages"], ["Starting upload…", "Connecting to player...", "Compiling BrightScript...",
                                             "Uploading background image...", "Uploading autorun.brs...",
                                             "Rebooting player...", "Upload complete."])
        self.assertEqual(shown["device"], [["Model", "XT1144"], ["Unique ID", "D7E8F9000123"],
                                           ["Boot Version", "8.5.36"], ["BrightSignOS Version", "8.5.47"]])
        self.assertIn("Uploaded to Foyer", shown["toasts"])
        upload = [c for c in calls if c["cmd"] == "upload_to_player"]
        self.assertEqual(len(upload), 1)
        self.assertEqual(upload[0]["verdict"], "accepted")
        self.assertEqual(json.loads(upload[0]["args"])["player"]["ip"], address)

        # What the player saw: the device information, the files, the reboot.
        fake.stdin.close()
        seen = [json.loads(line.split(" ", 1)[1]) for line in fake.stdout.read().splitlines()
                if line.startswith("request ")]
        fake.wait(60)
        done = [(r["method"], r["path"], r.get("file")) for r in seen if r["authorized"]]
        self.assertEqual(done[0][:2], ("GET", "/api/v1/info"))
        self.assertEqual([f for m, _, f in done if m == "PUT" and f], [done[1][2], "autorun.brs"])
        self.assertTrue(done[1][2].endswith(".png"), done)
        self.assertEqual(done[-1][:2], ("PUT", "/api/v1/control/reboot"))

        # The list was saved at once, with the device identity and the password protected.
        self.assertTrue(saved[0], self.settings()[1])
        settings, text = saved[0]
        player = settings["players"][0]
        self.assertEqual({k: player[k] for k in ("name", "ip", "https", "dwsUsername", "model", "uniqueId",
                                                   "bootVersion", "osVersion")},
                         {"name": "Foyer", "ip": address, "https": False, "dwsUsername": "admin",
                          "model": "XT1144", "uniqueId": "D7E8F9000123", "bootVersion": "8.5.36",
                          "osVersion": "8.5.47"})
        self.assertTrue(player["dwsPassword"].startswith("dpapi:"), player)
        self.assertNotIn(PASSWORD, text)

        # A restart shows the stored player, its password read back, its device information.
        cards, _ = self.run_window("second", "reopen", address, "zz_cards", "upload-window-restarted.png")
        self.assertEqual(cards, [{
            "name": "Foyer", "pill": "○ Idle", "fields": ["Foyer", address, "admin", PASSWORD],
            "device": [["Model", "XT1144"], ["Unique ID", "D7E8F9000123"], ["Boot Version", "8.5.36"],
                       ["BrightSignOS Version", "8.5.47"]],
        }])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
