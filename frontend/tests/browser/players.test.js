import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeBackend, screenshot, calls, useBrowser } from './support.js';

const env = useBrowser();

const stored = (over) => ({
  name: '', ip: '', https: false, dwsUsername: 'admin', dwsPassword: '', model: '', uniqueId: '', bootVersion: '', osVersion: '', ...over,
});

const answers = {
  load_resolutions: [{ width: 1920, height: 1080 }],
  load_frequencies: ['60p'],
  load_max_video_player: 2,
  check_update: { available: false, current: '35.0907', latest: '', url: 'https://updates.invalid/setup.exe', sha256: '' },
};

async function open(settings, viewport = { width: 1280, height: 860 }) {
  const page = await env.browser.newPage({ viewport });
  await installFakeBackend(page, { ...answers, load_settings: settings });
  await page.goto(env.server.url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  // Uploads wait until the test answers them: window.__answerUpload(id, { ok } | { err }).
  await page.evaluate(() => {
    const handler = window.webkit.messageHandlers.zirerir;
    const passOn = handler.postMessage;
    const pending = {};
    handler.postMessage = (text) => {
      const { cmd, args } = JSON.parse(text);
      if (cmd !== 'upload_to_player') return passOn(text);
      window.__calls.push({ cmd, args, t: performance.now() });
      return new Promise((resolve) => (pending[args.player.id] = resolve));
    };
    window.__answerUpload = (id, answer) => pending[id](JSON.stringify(answer));
  });
  return page;
}

const emit = (page, playerId, stage, message) =>
  page.evaluate((p) => window.__zirerirEmit('upload:progress', p), { playerId, stage, message });

const card = (page, name) => page.locator('.player-row', { has: page.locator('.name', { hasText: name }) });

async function savedPlayers(page) {
  const saves = (await calls(page)).filter((c) => c.cmd === 'save_settings');
  return saves.at(-1)?.args.settings.players;
}

async function toasts(page) {
  return page.locator('.toast').allTextContents();
}

test('two players upload at once: each card shows its own stages, one succeeds, one fails', async () => {
  const lobby = stored({ id: 'player-a', name: 'Lobby', ip: '10.0.0.5', dwsPassword: 's3cret' });
  const hall = stored({ id: 'player-b', name: 'Hall', ip: '10.0.0.6', https: true, model: 'XT1144' });
  const page = await open({ theme: 'deia', players: [lobby, hall] });
  await page.getByRole('button', { name: 'Players' }).click();
  await page.waitForSelector('.drawer');
  const a = card(page, 'Lobby');
  const b = card(page, 'Hall');
  // both have an address, so both start collapsed
  assert.equal(await page.locator('.player-row .body').count(), 0);
  await a.locator('.toggle-btn').click();
  await b.locator('.toggle-btn').click();
  assert.equal(await a.locator('.toggle-btn').getAttribute('aria-expanded'), 'true');

  // unsaved edits go into the upload, and only into it
  await a.locator('input.pf').first().fill('  Lobby East ');
  await b.locator('input.pf').nth(1).fill(' 10.0.0.60 ');
  await page.getByRole('button', { name: 'Upload to Lobby' }).click();
  await page.getByRole('button', { name: 'Upload to Hall' }).click();

  const uploads = (await calls(page)).filter((c) => c.cmd === 'upload_to_player');
  assert.deepEqual(uploads.map((u) => u.args.player), [
    { id: 'player-a', name: 'Lobby East', ip: '10.0.0.5', https: false, dwsUsername: 'admin', dwsPassword: 's3cret', model: '', uniqueId: '', bootVersion: '', osVersion: '' },
    { id: 'player-b', name: 'Hall', ip: '10.0.0.60', https: true, dwsUsername: 'admin', dwsPassword: '', model: 'XT1144', uniqueId: '', bootVersion: '', osVersion: '' },
  ]);
  assert.equal(typeof uploads[0].args.design.id, 'string');
  assert.equal(uploads[0].args.design.targetWidth, 1920);

  for (const c of [a, b]) {
    assert.match(await c.locator('.pill').getAttribute('class'), /\bpill uploading\b/);
    assert.equal(await c.locator('.progress-msg').textContent(), 'Starting upload…');
    assert.ok(await c.locator('.upload-icon-btn').isDisabled());
  }

  await emit(page, 'player-a', 'connecting', 'Connecting to player...');
  await emit(page, 'player-b', 'connecting', 'Connecting to player...');
  await emit(page, 'player-a', 'compiling', 'Compiling BrightScript...');
  await emit(page, 'player-x', 'rebooting', 'Rebooting player...'); // nobody's: dropped
  await emit(page, 'player-a', 'uploading-background', 'Uploading background image...');
  assert.equal(await a.locator('.progress-msg').textContent(), 'Uploading background image...');
  assert.equal(await b.locator('.progress-msg').textContent(), 'Connecting to player...');
  assert.equal(await a.getByRole('status').getAttribute('title'), 'uploading-background');
  assert.equal(await b.getByRole('status').getAttribute('title'), 'connecting');
  await screenshot(page, 'players-two-uploads');

  // closing the drawer leaves the uploads running; reopened, the cards show where they are
  await page.keyboard.press('Escape');
  await page.waitForSelector('.drawer', { state: 'detached' });
  await emit(page, 'player-a', 'uploading-script', 'Uploading autorun.brs...');
  await page.getByRole('button', { name: 'Players' }).click();
  await a.waitFor();
  assert.equal(await page.locator('.player-row .body').count(), 0);
  await a.locator('.toggle-btn').click();
  await b.locator('.toggle-btn').click();
  assert.equal(await a.locator('.progress-msg').textContent(), 'Uploading autorun.brs...');
  assert.equal(await b.locator('.progress-msg').textContent(), 'Connecting to player...');
  assert.equal(await a.locator('input.pf').first().inputValue(), 'Lobby');

  await emit(page, 'player-a', 'rebooting', 'Rebooting player...');
  await emit(page, 'player-a', 'done', 'Upload complete.');
  await page.evaluate(() => {
    window.__answerUpload('player-a', { ok: { model: 'XD1035', uniqueId: 'D7E82A000123', bootVersion: '8.0.1', osVersion: '8.5.42', name: 'evil', dwsPassword: 'x' } });
    window.__answerUpload('player-b', { err: 'GET /info: 401 Unauthorized' });
  });
  await page.waitForSelector('.pill.success');
  await page.waitForSelector('.pill.err');

  assert.equal((await a.locator('.pill').textContent()).trim(), '● Uploaded');
  assert.equal((await b.locator('.pill').textContent()).trim(), '✕ Error');
  assert.equal(await a.locator('.progress-msg, .err-msg').count(), 0);
  assert.equal(await b.locator('.err-msg').textContent(), 'GET /info: 401 Unauthorized');
  assert.deepEqual(await a.locator('.device-info dd').allTextContents(), ['XD1035', 'D7E82A000123', '8.0.1', '8.5.42']);
  assert.deepEqual(await b.locator('.device-info dd').allTextContents(), ['XT1144', '—', '—', '—']);
  assert.deepEqual((await toasts(page)).sort(), ['Upload to Hall failed: GET /info: 401 Unauthorized', 'Uploaded to Lobby East']);

  // only the four device keys of the answer were stored; the edits were not
  assert.deepEqual(await savedPlayers(page), [
    { ...lobby, model: 'XD1035', uniqueId: 'D7E82A000123', bootVersion: '8.0.1', osVersion: '8.5.42' },
    hall,
  ]);
  const saves = (await calls(page)).filter((c) => c.cmd === 'save_settings');
  assert.equal(saves.at(-1).args.settings.theme, 'deia');

  // late events change nothing
  await emit(page, 'player-a', 'done', 'Upload complete.');
  await emit(page, 'player-b', 'rebooting', 'Rebooting player...');
  assert.equal(await a.locator('.progress-msg, .err-msg').count(), 0);
  assert.equal(await b.locator('.err-msg').textContent(), 'GET /info: 401 Unauthorized');
  assert.equal(await page.locator('.pill.uploading').count(), 0);
  await screenshot(page, 'players-after-uploads');

  // a reopened drawer shows the stored values and each player's last status
  await page.keyboard.press('Escape');
  await page.waitForSelector('.drawer', { state: 'detached' });
  await page.getByRole('button', { name: 'Players' }).click();
  await card(page, 'Hall').waitFor();
  assert.equal(await card(page, 'Lobby').locator('.pill.success').count(), 1);
  assert.equal(await card(page, 'Hall').locator('.pill.err').count(), 1);
  assert.equal(await page.locator('.name', { hasText: 'Lobby East' }).count(), 0);
  await page.close();
});

test('add, save with a blank name, delete during an upload; the drawer closes three ways', async () => {
  const page = await open({});
  await page.getByRole('button', { name: 'Players' }).click();
  assert.equal(await page.textContent('.drawer-body .empty'), 'No players yet. Add one below.');

  await page.getByRole('button', { name: '+ Add Player' }).click();
  const c = page.locator('.player-row');
  assert.equal(await c.count(), 1);
  assert.equal(await page.locator('.empty').count(), 0);
  assert.equal(await c.locator('.name').textContent(), 'New Player');
  assert.equal(await c.locator('.toggle-btn').getAttribute('aria-expanded'), 'true');
  assert.equal((await c.locator('.pill').textContent()).trim(), '○ Idle');
  assert.equal(await c.locator('input.pf').nth(2).inputValue(), 'admin');
  const added = await savedPlayers(page);
  assert.equal(added.length, 1);
  assert.match(added[0].id, /^player-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual(added[0], stored({ id: added[0].id, name: 'New Player' }));
  await screenshot(page, 'players-added');

  await c.locator('input.pf').first().fill('   ');
  await c.locator('input.pf').nth(1).fill(' 192.168.1.20 ');
  await c.locator('input[type=password]').fill(' pw ');
  await c.locator('.switch').check();
  await c.getByRole('button', { name: 'Save' }).click();
  await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((t) => t.textContent === 'Saved Player'));
  assert.deepEqual(await savedPlayers(page), [
    stored({ id: added[0].id, name: 'Player', ip: '192.168.1.20', https: true, dwsPassword: ' pw ' }),
  ]);

  // deleted while uploading: events are dropped, the success toast still shows, the list stays empty
  await page.getByRole('button', { name: 'Upload to Player' }).click();
  await c.getByRole('button', { name: 'Delete' }).click();
  assert.equal(await page.locator('.player-row').count(), 0);
  assert.deepEqual(await savedPlayers(page), []);
  await emit(page, added[0].id, 'connecting', 'Connecting to player...');
  await page.evaluate((id) => window.__answerUpload(id, { ok: { model: 'XT', uniqueId: 'U', bootVersion: 'b', osVersion: 'o' } }), added[0].id);
  await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes('Uploaded to Player')));
  assert.deepEqual(await savedPlayers(page), []);

  // overlay press and the close button close the drawer too
  await page.mouse.click(20, 400);
  await page.waitForSelector('.drawer', { state: 'detached' });
  await page.getByRole('button', { name: 'Players' }).click();
  await page.getByRole('button', { name: 'Close' }).click();
  await page.waitForSelector('.drawer', { state: 'detached' });
  await page.close();
});

test('stored players: defaults filled, other keys dropped, odd ids drawn, a list that is no array gives none', async () => {
  const page = await open({ players: [{ id: 'player-q', name: 'Quay', ip: '', extra: 1, dwsUsername: null }] });
  await page.getByRole('button', { name: 'Players' }).click();
  const c = page.locator('.player-row');
  assert.equal(await c.locator('input.pf').nth(2).inputValue(), 'admin');
  await c.getByRole('button', { name: 'Save' }).click();
  assert.deepEqual(await savedPlayers(page), [stored({ id: 'player-q', name: 'Quay' })]);
  await page.close();

  // hand-edited lists: missing and repeated ids still give one card per record
  const edited = await open({ players: [{ name: 'One' }, { name: 'Two' }, { id: 'player-d', name: 'Three' }, { id: 'player-d', name: 'Four' }] });
  await edited.getByRole('button', { name: 'Players' }).click();
  // the drawer's code may still be on its way: its rows come with it
  await edited.locator('.player-row').nth(3).waitFor();
  assert.deepEqual(await edited.locator('.player-row .name').allTextContents(), ['One', 'Two', 'Three', 'Four']);
  // a record without an id gets one at its first Save or Delete, which then touch it alone
  const one = edited.locator('.player-row').nth(0);
  await one.locator('input.pf').first().fill('Uno');
  await one.getByRole('button', { name: 'Save' }).click();
  await edited.locator('.player-row').nth(1).getByRole('button', { name: 'Delete' }).click();
  const kept = await savedPlayers(edited);
  assert.deepEqual(kept.map((p) => p.name), ['Uno', 'Three', 'Four']);
  assert.match(kept[0].id, /^player-[0-9a-f-]{36}$/);
  assert.deepEqual(await edited.locator('.player-row .name').allTextContents(), ['Uno', 'Three', 'Four']);
  await edited.close();

  const other = await open({ players: { 'player-q': {} } });
  await other.getByRole('button', { name: 'Players' }).click();
  await other.locator('.drawer').waitFor();
  assert.equal(await other.locator('.empty').count(), 1);
  await other.close();
});

test('with the settings write failing, Save, + Add Player and Delete show the back end message and never "Saved"', async () => {
  const lobby = stored({ id: 'player-a', name: 'Lobby', ip: '10.0.0.5' });
  const page = await open({ players: [lobby] });
  await page.evaluate(() => {
    window.__answers.save_settings = { err: 'write settings.json: Read-only file system (os error 30)' };
    // Every toast shown, also those that have left again.
    window.__toastLog = [];
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList?.contains('toast')) window.__toastLog.push([n.className, n.textContent]);
    }).observe(document.body, { childList: true, subtree: true });
  });
  const failure = 'Settings not saved: write settings.json: Read-only file system (os error 30)';
  const shown = (n) => page.waitForFunction(([text, want]) => window.__toastLog.filter(([, t]) => t === text).length === want, [failure, n]);
  await page.getByRole('button', { name: 'Players' }).click();
  await card(page, 'Lobby').locator('.toggle-btn').click();
  await card(page, 'Lobby').locator('input.pf').nth(1).fill('10.0.0.9');

  await card(page, 'Lobby').getByRole('button', { name: 'Save' }).click();
  await shown(1);
  await page.getByRole('button', { name: '+ Add Player' }).click();
  await shown(2);
  await card(page, 'Lobby').getByRole('button', { name: 'Delete' }).click();
  await shown(3);
  await screenshot(page, 'players-save-failed');
  const log = await page.evaluate(() => window.__toastLog);
  assert.deepEqual(log.filter(([, t]) => t.startsWith('Saved')), []);
  assert.ok(log.every(([kind]) => kind.includes('error')));
  await page.close();
});
