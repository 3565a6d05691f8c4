import { it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { escapePastLatin1 } from '../../tools/latin1-scripts.mjs';

// Strings, templates, regular expressions (with and without the u flag), a character outside
// the Basic Multilingual Plane; Latin-1 letters stay as they are.
const source = String.raw`
  const texts = { saving: 'Saving…', quote: "“Zirerir” — ok", arrow: ${'`'}a → b ${'${'}1 + 1}${'`'}, ca: 'Français' };
  const dash = /[–—]/;
  const star = /★+/u;
  return [texts.saving, texts.quote, texts.arrow, texts.ca, dash.test('a–b'), dash.test('a-b'),
    star.exec('x★★y')[0], '😀'.length, '😀'.codePointAt(0)];
`;

it('keeps what a script means and leaves nothing past Latin-1', () => {
  const escaped = escapePastLatin1(source);
  expect(/[^\u0000-\u00ff]/.test(escaped)).toBe(false);
  expect(escaped).toContain('Français');
  expect(new Function(escaped)()).toEqual(new Function(source)());
  expect(new Function(escaped)()).toEqual(['Saving…', '“Zirerir” — ok', 'a → b 2', 'Français', true, false, '★★', 2,
    0x1f600]);
});

it('refuses a character past Latin-1 right after a backslash', () => {
  expect(() => escapePastLatin1("const s = '\\…';", 'x.js')).toThrow('x.js: a backslash before a character past Latin-1');
});

it('leaves the built scripts Latin-1 text', () => {
  const assets = path.resolve(import.meta.dirname, '../../dist/assets');
  if (!fs.existsSync(assets)) return; // no build yet
  for (const name of fs.readdirSync(assets).filter((n) => n.endsWith('.js'))) {
    const text = fs.readFileSync(path.join(assets, name), 'utf8');
    expect(/[^\u0000-\u00ff]/.test(text), name).toBe(false);
  }
});
