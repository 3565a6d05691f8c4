"""What previewed pages may load, in the real window: the network, not the files built into
the program's libraries; a picture that redirects to file:// neither loads nor ends the web
process, and the page goes on working.

Runs under Xvfb with a loopback server for the background's and the widget's pages.
"""
import http.server
import sys
import unittest

from crash_window_test import web_processes
from window_test import Home, wait_for
from window_driver import Driver, fixture_server

# Two pictures that must not load: a GTK cursor out of the library's resources, and one whose
# address answers 302 to a local file.
PAGE = b"""<!doctype html><title>Harbour</title>
<body><p id="text">Harbour board</p>
<img id="builtin" src="resource:///org/gtk/libgtk/cursor/dnd-copy.png"><img id="moved" src="/picture.png"></body>"""

STEPS = r"""
const FIXTURE = 'FIXTURE_URL';
if (window !== window.top && location.origin === FIXTURE && location.pathname === '/page.html') {
  document.addEventListener('DOMContentLoaded', async () => {
    const pics = ['builtin', 'moved'].map((id) => $('#' + id));
    await until('the pictures to settle', () => pics.every((p) => p.complete));
    await report('page', { text: $('#text').textContent, widths: pics.map((p) => p.naturalWidth) });
  });
}

const preview = () => $$('label.preview-toggle', section()).find((l) => l.textContent.trim() === 'Preview Content').querySelector('input');
const rectOf = (label) => $(`.stage .rect[aria-label="${label}"]`);

run(async () => {
  await designer();
  const { pid } = await act({ do: 'web-process' });
  await menu('Add', 'Background');
  button(section(), 'HTML').click();
  await until('the background URL field', () => field('URL'));
  commit(input('URL'), FIXTURE + '/backdrop.html');
  await until('the background frame', () => $('.bg-layer iframe'));

  await menu('Add', 'Add HTML');
  await until('html1', () => rectOf('html1'));
  commit(input('URL'), FIXTURE + '/page.html');
  preview().click();
  await act({ do: 'page-reported' });

  // The page still answers: a second widget through the menu.
  await menu('Add', 'Add HTML');
  const second = await until('html2', () => rectOf('html2'));
  return { pid, second: !!second, picked: $('.target-picker').selectedOptions[0].textContent.trim(), href: location.href };
});
"""


class GuardWindowTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.seen = []
        self.base = fixture_server(self, self.handler())

    def handler(self):
        test = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                test.seen.append(path)
                pages = {"/page.html": PAGE, "/backdrop.html": b"<body style='background:#1e3a5f'></body>"}
                if path in pages:
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(pages[path])))
                    self.end_headers()
                    self.wfile.write(pages[path])
                elif path == "/picture.png":
                    self.send_response(302)
                    self.send_header("Location", "file:///etc/passwd")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                else:
                    self.send_error(404)

            def log_message(self, *args):
                pass

        return Handler

    def test_previewed_pages_load_from_the_network_only(self):
        driver = Driver(self.home, "guard")
        self.addCleanup(driver.stop)
        driver.actions["web-process"] = lambda what: {"pid": web_processes(driver.program.pid)}
        driver.actions["page-reported"] = lambda what: {} if wait_for(
            lambda: driver.reports.get("page") and "/picture.png" in self.seen, 60) else {"error": str(self.seen)}
        program = driver.start(STEPS, env={"no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"}, FIXTURE_URL=self.base)
        self.addCleanup(program.stop)
        out = driver.finish(90)

        self.assertEqual(driver.reports["page"], [{"text": "Harbour board", "widths": [0, 0]}])
        self.assertTrue(out["pid"])
        self.assertEqual(out, {"pid": web_processes(program.pid), "second": True, "picked": "HTML Widget — html2",
                               "href": "zirerir://localhost/index.html"})
        self.assertNotIn("web process", program.output())
        self.assertNotIn("not found beside the program", program.output())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
