import { test } from 'node:test';
import assert from 'node:assert/strict';
import { harness, installFakeBackend, screenshot, calls, useBrowser, release } from './support.js';

const env = useBrowser(harness);

async function openForm(answers = {}) {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 800 } });
  await installFakeBackend(page, { load_settings: {}, ...answers });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  await page.evaluate(() => window.__page.DrawerFlags.feedback.show());
  await page.getByRole('dialog', { name: 'Feedback' }).waitFor();
  return page;
}

test('validation, a formatted send, the clear 3 s later', async () => {
  const page = await openForm({ send_feedback: { gate: 'send', ok: null } });
  const dialog = page.getByRole('dialog', { name: 'Feedback' });
  await dialog.getByRole('button', { name: 'Send' }).click();
  await dialog.getByText('Please fill in your name, e-mail, and a message.').waitFor();

  await dialog.getByLabel('Name').fill('Ada Lovelace');
  await dialog.getByLabel('Company').fill('Analytical Engines');
  await dialog.getByLabel('E-mail').fill('ada@example');
  await page.getByRole('textbox').last().click();
  await page.keyboard.type('Plain ');
  await dialog.getByRole('button', { name: 'Bold' }).dispatchEvent('mousedown');
  await page.keyboard.type('bold');
  await dialog.locator('select').selectOption('bug');
  await dialog.getByRole('button', { name: 'Send' }).click();
  await dialog.getByText('Please enter a valid e-mail address.').waitFor();
  await dialog.getByLabel('E-mail').fill('ada@example.org');
  assert.equal(await dialog.locator('.status').count(), 0, 'typing in the address ends the warning');

  await dialog.getByRole('button', { name: 'Send' }).click();
  await dialog.getByText('Sending…').waitFor();
  await release(page, 'send');
  await dialog.getByText('Thanks — your feedback was sent.').waitFor();
  await screenshot(page, 'feedback-sent');
  const sent = (await calls(page)).filter((c) => c.cmd === 'send_feedback');
  assert.equal(sent.length, 1);
  const p = sent[0].args.payload;
  assert.equal(p.displayName, 'Ada Lovelace, Analytical Engines');
  assert.equal(p.fromEmail, 'ada@example.org');
  assert.equal(p.subject, 'Lumatrope Zirerir: Bug report');
  assert.match(p.htmlBody, /Plain\s*(&nbsp;)?<b>bold<\/b>/);
  assert.deepEqual(p.attachments, []);

  const name = dialog.getByLabel('Name');
  await page.waitForFunction((el) => el.value === '', await name.elementHandle());
  assert.equal(await name.inputValue(), '');
  assert.equal(await dialog.locator('.status').count(), 0);
  await page.close();
});

test('a failed send keeps every field and shows the message; reopening keeps fields but empties the editor', async () => {
  const page = await openForm({ send_feedback: { err: 'SMTP connection failed: timed out' } });
  const dialog = page.getByRole('dialog', { name: 'Feedback' });
  await dialog.getByLabel('Name').fill('Ada');
  await dialog.getByLabel('E-mail').fill('ada@example.org');
  await page.getByRole('textbox').last().click();
  await page.keyboard.type('Hello');
  await dialog.getByRole('button', { name: 'Send' }).click();
  await dialog.getByText('Send failed: SMTP connection failed: timed out').waitFor();
  assert.equal(await dialog.getByLabel('Name').inputValue(), 'Ada');
  await screenshot(page, 'feedback-failed');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  await page.evaluate(() => window.__page.DrawerFlags.feedback.show());
  await dialog.waitFor();
  assert.equal(await dialog.getByLabel('Name').inputValue(), 'Ada');
  assert.equal((await page.getByRole('textbox').last().textContent()).trim(), '');
  assert.ok(await dialog.getByText('Send failed:', { exact: false }).isVisible());
  await page.close();
});

test('"Insert link" asks for the URL in the page; the caret sits after the new link; Escape and an empty URL insert nothing', async () => {
  const page = await openForm();
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss();
  });
  const dialog = page.getByRole('dialog', { name: 'Feedback' });
  const editor = page.getByRole('textbox').last();
  const insertLink = dialog.getByRole('button', { name: 'Insert link' });
  await editor.click();
  await page.keyboard.type('See ');
  await insertLink.click();
  const url = dialog.getByLabel('URL:');
  await url.waitFor();
  assert.equal(await url.inputValue(), 'https://');
  assert.ok(await url.evaluate((el) => el === document.activeElement && el.selectionStart === el.value.length));
  await page.keyboard.type('docs.example/guide');
  await page.keyboard.press('Enter');
  await url.waitFor({ state: 'detached' });
  await page.keyboard.type(' for more');
  assert.equal(await editor.evaluate((el) => el.innerHTML.replace(/&nbsp;/g, ' ')),
    'See <a href="https://docs.example/guide">https://docs.example/guide</a> for more');

  // Escape leaves the prompt, not the drawer; the editor keeps its caret.
  await insertLink.click();
  await url.waitFor();
  await screenshot(page, 'feedback-link-prompt');
  await page.keyboard.press('Escape');
  await url.waitFor({ state: 'detached' });
  assert.ok(await dialog.isVisible());
  await page.keyboard.type('!');
  // An emptied URL inserts nothing either.
  await insertLink.click();
  await url.fill('');
  await page.keyboard.press('Enter');
  await url.waitFor({ state: 'detached' });
  await page.keyboard.type('?');
  assert.match(await editor.evaluate((el) => el.innerHTML.replace(/&nbsp;/g, ' ')), /<\/a> for more!\?$/);
  assert.equal(await editor.locator('a').count(), 1);
  assert.deepEqual(dialogs, [], 'no script dialog of the browser');
  await page.close();
});
