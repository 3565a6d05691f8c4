// The feedback form's state, checks and payload; the drawer binds its fields to it.
import { untrack } from 'svelte';
import { sendFeedback } from '../shell/commands.js';
import { t } from '../i18n/i18n.svelte.js';
import { sanitizeMessageHtml } from './sanitize.js';

export const SUBJECTS = [
  ['general', 'feedback.subjectGeneral'],
  ['bug', 'feedback.subjectBug'],
  ['feature', 'feedback.subjectFeature'],
  ['question', 'feedback.subjectQuestion'],
  ['other', 'feedback.subjectOther'],
];
export const SUBJECT_PREFIX = 'Lumatrope Zirerir: ';
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const CLEAR_AFTER_SENT_MS = 3000;

export function subjectLabel(key) {
  const entry = SUBJECTS.find(([k]) => k === key);
  if (!entry) return key;
  const text = t(entry[1]);
  return text === entry[1] ? key : text;
}

export function isEmail(text) {
  return EMAIL.test(text);
}

export function buildPayload({ name, company, email, subject }, htmlBody) {
  return {
    displayName: [name.trim(), company.trim()].filter((s) => s !== '').join(', '),
    fromEmail: email.trim(),
    subject: SUBJECT_PREFIX + subjectLabel(subject),
    htmlBody: sanitizeMessageHtml(htmlBody ?? ''),
    attachments: [],
  };
}

class FeedbackForm {
  name = $state('');
  company = $state('');
  email = $state('');
  subject = $state('general');
  status = $state('idle');
  failure = $state('');
  // The editor's markup as typed; kept while the drawer is open, and given back to the
  // editor when it opens after a recovered draft.
  message = $state('');
  // The editor element while the drawer is open.
  editor = null;
  #clearTimer = null;
  #send = sendFeedback;

  useSender(fn) {
    this.#send = fn;
  }

  clear() {
    clearTimeout(this.#clearTimer);
    this.#clearTimer = null;
    this.name = '';
    this.company = '';
    this.email = '';
    this.subject = 'general';
    if (this.editor) this.editor.innerHTML = '';
    this.message = '';
    this.status = 'idle';
    this.failure = '';
  }

  onEmailInput() {
    if (this.status === 'invalid' || this.status === 'invalidEmail') this.status = 'idle';
  }

  onEditorInput() {
    this.message = this.editor?.innerHTML ?? '';
    if (this.status === 'invalid') this.status = 'idle';
  }

  // The editor the drawer shows: it starts with a recovered message; the message goes with
  // the editor.
  attachEditor(node) {
    this.editor = node;
    // Read untracked: the attachment would otherwise start over on every keystroke.
    const message = untrack(() => this.message);
    if (message !== '') node.innerHTML = sanitizeMessageHtml(message);
    return () => {
      if (this.editor !== node) return;
      this.editor = null;
      this.message = '';
    };
  }

  draftFields() {
    return { name: this.name, company: this.company, email: this.email, subject: this.subject, message: this.message };
  }

  restoreFields(fields) {
    const f = fields !== null && typeof fields === 'object' ? fields : {};
    const text = (v) => (typeof v === 'string' ? v : '');
    this.name = text(f.name);
    this.company = text(f.company);
    this.email = text(f.email);
    this.subject = SUBJECTS.some(([k]) => k === f.subject) ? f.subject : 'general';
    this.message = text(f.message);
  }


  async send() {
    if (this.status === 'sending') return;
    const message = (this.editor?.innerText ?? this.editor?.textContent ?? '').trim();
    if (this.name.trim() === '' || this.email.trim() === '' || message === '') {
      this.status = 'invalid';
      return;
    }
    if (!isEmail(this.email.trim())) {
      this.status = 'invalidEmail';
      return;
    }
    // A clear still pending from the last success must not wipe this send's fields.
    clearTimeout(this.#clearTimer);
    this.#clearTimer = null;
    this.status = 'sending';
    this.failure = '';
    const payload = buildPayload(this, this.editor?.innerHTML ?? '');
    try {
      await this.#send(payload);
      this.status = 'sent';
      this.#clearTimer = setTimeout(() => this.clear(), CLEAR_AFTER_SENT_MS);
    } catch (error) {
      this.status = 'error';
      this.failure = String(error);
    }
  }
}

export const feedbackForm = new FeedbackForm();
