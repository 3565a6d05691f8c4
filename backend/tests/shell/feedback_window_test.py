"""The feedback form in the real window, sending to a fake SMTPS server on loopback.

Runs under Xvfb. The message is typed with the real keyboard, and a word made bold with the
editor's own toolbar button; the program trusts the fake server's test authority through
SSL_CERT_FILE. A player with a password is stored first, to see that it never leaves.
"""
import email
import email.policy
import json
import os
import subprocess
import sys
import unittest

from window_test import Home, wait_for
from window_driver import Driver

FAKE_SMTP = os.environ.get("ZIRERIR_FAKE_SMTP", "zirerir-fake-smtp")
PLAYER_PASSWORD = "dws-Secret-42"
SMTP_USER = "submit@fake.test"
SMTP_PASSWORD = "s3cret pass"

STEPS = r"""
const type = (text) => keys([{ type: text }]);

run(async () => {
  await designer();

  // A player whose password is kept in the settings.
  const { drawer: players } = await addPlayer('Foyer', '127.0.0.1:9', 'PLAYER_PASSWORD');
  await act({ do: 'player_stored' });
  // The notice of the save stands clear of the drawer: a real click reaches "+ Add Player".
  // It comes up once the page has the program's answer, which may be after the file is written.
  const saved = await until('the notice of the save', () => toasts().length && toasts());
  await settled();  // slid in
  // The button's right end, where a toast in the window's corner would sit.
  const add = button(players, '+ Add Player').getBoundingClientRect();
  const spot = [Math.round(add.right - 40), Math.round(add.top + add.height / 2)];
  const hit = document.elementFromPoint(...spot);
  if (!hit || !hit.closest('.add-btn')) throw new Error('a click on "+ Add Player" would land on ' + (hit ? hit.outerHTML.slice(0, 60) : 'nothing'));
  await act({ do: 'click', at: spot });
  const cards = await until('a second card', () => $$('.player-row', players).length === 2 && 2);
  $$('.player-row', players)[1].querySelectorAll('button').forEach((b) => b.textContent.trim() === 'Delete' && b.click());
  await until('the new card to go', () => $$('.player-row', players).length === 1);
  $('.close-btn', players).click();
  await until('the drawer to close', () => !$('.drawer'));

  // The form, from the main menu.
  $$('#hd-topbar .trigger').find((b) => b.getAttribute('aria-label') === 'Menu').click();
  byText(await until('the main menu', () => $('#hd-topbar [role=menu]')), 'button', 'Feedback').click();
  const drawer = await until('the feedback drawer', () => $('.drawer.feedback'));
  await settled();  // slid in
  const row = (label) => $$('label.row', drawer).find((r) => $('.lbl', r).textContent.trim() === label);
  fill($('input', row('Name')), 'Ada Quay');
  fill($('input', row('Company')), 'Harbour Ltd');
  fill($('input', row('E-mail')), 'ada@harbour.test');
  const subject = $('select', row('Subject'));
  subject.value = 'bug';
  subject.dispatchEvent(new Event('change', { bubbles: true }));

  const editor = $('.editor', drawer);
  const bold = $$('.toolbar button', drawer).find((b) => b.title === 'Bold');
  await click(editor);
  await type('Please make the ');
  await click(bold);
  await type('preview');
  await click(bold);
  await type(' bigger.');
  // The link's address is asked in the page itself; the caret then sits after the link.
  await click($$('.toolbar button', drawer).find((b) => b.title === 'Insert link'));
  const prompt = await until('the URL prompt', () => $('.link-prompt', drawer));
  const asked = { caption: prompt.textContent.trim(), value: $('input', prompt).value };
  await type('docs.harbour.test');
  await keys([{ key: 'Return' }]);
  await until('the prompt to close', () => !$('.link-prompt', drawer));
  await type(' See');
  await until('the typed text', () => editor.textContent.endsWith('See'));
  const html = editor.innerHTML;

  await click(button(drawer, 'Send'));
  const status = await until('the status line', () => {
    const s = $('.status', drawer);
    return s && !$('.spinner', drawer) && s.textContent.trim();
  }, 30000);
  // read before the picture: the form clears itself 3 s after a send, a busy machine's
  // screenshot can take longer than that
  const cls = $('.status', drawer).className;
  await act({ do: 'shot', name: 'feedback-window-sent.png' });
  return { html, status, cls, saved, cards, asked };
});
"""


class FeedbackWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)
        self.settings_dir = os.path.dirname(self.home.store)

    def settings(self):
        try:
            with open(os.path.join(self.settings_dir, "settings.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def test_formatted_message_reaches_the_server(self):
        pki = os.path.join(self.home.root, "pki")
        os.makedirs(pki)
        fake = subprocess.Popen([FAKE_SMTP, "--dir", pki, "--user", SMTP_USER, "--password", SMTP_PASSWORD,
                                 "--wait", "60"], stdout=subprocess.PIPE, text=True)
        self.addCleanup(fake.stdout.close)
        self.addCleanup(lambda: fake.poll() is None and (fake.kill(), fake.wait()))
        port = int(fake.stdout.readline().split()[1])
        ca = fake.stdout.readline().split(" ", 1)[1].strip()

        os.makedirs(self.settings_dir, exist_ok=True)
        with open(os.path.join(self.settings_dir, "feedback-mail.cfg"), "w") as f:
            f.write(f"smtp_host=localhost\nsmtp_port={port}\nfeedback_mailbox=feedback@fake.test\n"
                    f"smtp_user={SMTP_USER}\nsmtp_password={SMTP_PASSWORD}\n")

        stored = []

        def player_stored(_):
            def with_password():
                players = (self.settings() or {}).get("players") or []
                return players if players and players[0].get("dwsPassword") else None
            players = wait_for(with_password, 60)
            if not players:
                raise RuntimeError(f"no player stored: {self.settings()}")
            stored.append(players[0]["dwsPassword"])

        driver = Driver(self.home, "feedback")
        self.addCleanup(driver.stop)
        driver.actions["player_stored"] = player_stored
        program = driver.start(STEPS, env={"SSL_CERT_FILE": ca}, PLAYER_PASSWORD=PLAYER_PASSWORD)
        self.addCleanup(program.stop)
        shown = driver.finish(90)

        self.assertEqual(shown["status"], "Thanks — your feedback was sent.", shown)
        self.assertIn("ok", shown["cls"].split())
        self.assertIn("<b>preview</b>", shown["html"])
        self.assertEqual(shown["saved"], ["Saved Foyer"])
        self.assertEqual(shown["cards"], 2)
        self.assertEqual(shown["asked"], {"caption": "URL:", "value": "https://"})
        self.assertTrue(shown["html"].replace("&nbsp;", " ").endswith(
            ' bigger.<a href="https://docs.harbour.test">https://docs.harbour.test</a> See'), shown["html"])

        line = fake.stdout.readline()
        self.assertTrue(line.startswith("session "), line)
        session = json.loads(line.split(" ", 1)[1])
        fake.wait(60)
        self.assertTrue(session["connected"] and session["tls"], session)
        lines = session["lines"]
        self.assertTrue(lines[0].startswith("EHLO ") and lines[1].startswith("AUTH "), lines)
        self.assertEqual(lines[2:], ["MAIL FROM:<ada@harbour.test>", "RCPT TO:<feedback@fake.test>", "DATA", "QUIT"])

        message = email.message_from_string(session["data"], policy=email.policy.default)
        self.assertEqual(message["Subject"], "Lumatrope Zirerir: Bug report")
        self.assertEqual(str(message["To"]), "Lumatrope Zirerir <feedback@fake.test>")
        self.assertEqual(str(message["From"]), "\"Ada Quay, Harbour Ltd\" <ada@harbour.test>")
        self.assertEqual(str(message["Reply-To"]), str(message["From"]))
        html_parts = [p for p in message.walk() if p.get_content_type() == "text/html"]
        self.assertEqual(len(html_parts), 1)
        body = html_parts[0].get_content()
        self.assertIn('Please make the <b>preview</b> bigger.<a href="https://docs.harbour.test">https://docs.harbour.test</a> See',
                      body.replace("&nbsp;", " "))

        attachments = {p.get_filename(): p.get_content() for p in message.walk() if p.get_filename()}
        self.assertIn("settings.json", attachments)
        sent_settings = attachments["settings.json"]
        if isinstance(sent_settings, bytes):
            sent_settings = sent_settings.decode()
        sent_players = json.loads(sent_settings)["players"]
        self.assertEqual([(p["name"], p["dwsPassword"]) for p in sent_players], [("Foyer", "")])

        # Neither the password nor its stored form, anywhere in the message.
        decoded = [session["data"]] + [str(p.get_content()) for p in message.walk() if not p.is_multipart()]
        for text in decoded:
            self.assertNotIn(PLAYER_PASSWORD, text)
            self.assertNotIn(stored[0], text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
