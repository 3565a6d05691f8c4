import { describe, it, expect, vi, afterEach, beforeEach } from 'vitest';
import { feedbackForm as form, buildPayload, isEmail } from '../../src/lib/feedback/feedbackForm.svelte.js';
import { sanitizeMessageHtml } from '../../src/lib/feedback/sanitize.js';
import { setLocale } from '../../src/lib/i18n/i18n.svelte.js';

afterEach(() => {
  vi.useRealTimers();
  setLocale('en');
});

describe('addresses', () => {
  const good = ['a@b.c', 'first.last@sub.example.org', 'x@y.z.w', 'ü@ex.de'];
  const bad = ['a@b', 'a b@c.d', 'a@@b.c', '@b.c', 'a@b.', 'a@.c', 'a@b c.d'];
  it('accepts what the pattern accepts', () => good.forEach((a) => expect(isEmail(a), a).toBe(true)));
  it('refuses the rest', () => bad.forEach((a) => expect(isEmail(a), a).toBe(false)));
});

describe('payload', () => {
  it('joins name and company, trims, prefixes the subject in the interface language', () => {
    const f = { name: '  Ada ', company: '', email: ' ada@ex.org ', subject: 'bug' };
    expect(buildPayload(f, '<b>hi</b> ')).toEqual({
      displayName: 'Ada', fromEmail: 'ada@ex.org', subject: 'Lumatrope Zirerir: Bug report', htmlBody: '<b>hi</b> ', attachments: [],
    });
    setLocale('de');
    const p = buildPayload({ ...f, company: ' ACME ' }, '');
    expect(p.displayName).toBe('Ada, ACME');
    expect(p.subject).not.toBe('Lumatrope Zirerir: Bug report');
    expect(p.subject.startsWith('Lumatrope Zirerir: ')).toBe(true);
    expect(Object.keys(p)).toEqual(['displayName', 'fromEmail', 'subject', 'htmlBody', 'attachments']);
  });

  it('keeps only the formatting the editor can make', () => {
    const cases = [
      ['<b>x</b><i>y</i><u>z</u><ul><li>a</li></ul>', '<b>x</b><i>y</i><u>z</u><ul><li>a</li></ul>'],
      ['<script>alert(1)</script>ok', 'ok'],
      ['<b onclick="x()">t</b>', '<b>t</b>'],
      ['<a href="javascript:alert(1)">l</a>', '<a>l</a>'],
      ['<a href="https://ex.org" target="_blank">l</a>', '<a href="https://ex.org">l</a>'],
      ['<a href="mailto:a@b.c">m</a>', '<a href="mailto:a@b.c">m</a>'],
      ['<img src="https://tracker.example/p.gif">', ''],
      ['<img src="data:image/png;base64,AAAA" onerror="x()">', '<img src="data:image/png;base64,AAAA">'],
      ['<font color="red">f</font><iframe src="x"></iframe>', 'f'],
    ];
    for (const [input, out] of cases) expect(sanitizeMessageHtml(input), input).toBe(out);
  });
});

describe('sending', () => {
  let editor;
  let sent;
  beforeEach(() => {
    editor = document.createElement('div');
    form.editor = editor;
    form.clear();
    sent = [];
  });

  function fill(message = 'Hello') {
    form.name = 'Ada';
    form.email = 'ada@ex.org';
    editor.innerHTML = message;
  }

  it('checks the required fields and the address before anything is sent', async () => {
    form.useSender(async (p) => sent.push(p));
    for (const message of ['   ', '<ul><li> </li></ul>', '<img src="data:image/png;base64,AAAA">']) {
      fill(message);
      await form.send();
      expect(form.status, message).toBe('invalid');
    }
    form.onEditorInput();
    expect(form.status).toBe('idle');
    fill();
    form.email = 'ada@ex';
    await form.send();
    expect(form.status).toBe('invalidEmail');
    form.onEditorInput();
    expect(form.status).toBe('invalidEmail');
    form.onEmailInput();
    expect(form.status).toBe('idle');
    expect(sent).toEqual([]);
  });

  it('clears 3 s after success, keeps the fields on failure', async () => {
    vi.useFakeTimers();
    form.useSender(async () => {
      throw "Invalid e-mail address: 'x'";
    });
    fill();
    await form.send();
    expect([form.status, form.failure, form.name]).toEqual(['error', "Invalid e-mail address: 'x'", 'Ada']);
    form.useSender(async (p) => sent.push(p));
    await form.send();
    expect(form.status).toBe('sent');
    vi.advanceTimersByTime(2999);
    expect(form.name).toBe('Ada');
    vi.advanceTimersByTime(1);
    expect([form.status, form.name, editor.innerHTML, form.subject]).toEqual(['idle', '', '', 'general']);
  });

  it('a second send within the 3 s is not wiped by the first one\'s clear', async () => {
    vi.useFakeTimers();
    let release;
    form.useSender((p) => {
      sent.push(p);
      return sent.length === 1 ? Promise.resolve() : new Promise((r) => (release = r));
    });
    fill();
    await form.send();
    vi.advanceTimersByTime(1000);
    fill('Second');
    const second = form.send();
    expect(form.status).toBe('sending');
    vi.advanceTimersByTime(2500);
    expect([form.status, form.name]).toEqual(['sending', 'Ada']);
    release();
    await second;
    expect(form.status).toBe('sent');
  });
});
