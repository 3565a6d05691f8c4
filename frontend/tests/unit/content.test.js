import { describe, it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { MANUAL_LANGS, manualProblems, structureProblems, agreementProblems } from '../../scripts/content-checks.js';
import { Tables, LocaleNames } from '../../src/lib/i18n/i18n.svelte.js';
import { EULA } from '../../src/lib/dialogs/content/eula.js';

const manualDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../public/manual');
const read = (lang) => fs.readFileSync(path.join(manualDir, `user_manual_${lang}.html`), 'utf8');
const expected = (lang) => ({
  lang,
  title: `Lumatrope Zirerir — ${Tables[lang].manual.title}`,
  badge: `${Tables[lang].manual.title} · ${LocaleNames[lang]}`,
});

describe('the manuals', () => {
  it.each(MANUAL_LANGS)('%s is inert, self-contained and has the chapters in order', (lang) => {
    expect(manualProblems(read(lang), expected(lang))).toEqual([]);
  });

  it('all seven share the structure and the styles of the English one', () => {
    expect(structureProblems(Object.fromEntries(MANUAL_LANGS.map((l) => [l, read(l)])))).toEqual([]);
  }, 30000); // parses seven manuals: slow on a loaded machine

  // The manuals name the controls in bold by their texts; a table change must reach them.
  it('each names the controls the English one names, by the texts of its own table', () => {
    const flat = (table) => Object.entries(table).flatMap(([s, keys]) => Object.entries(keys).map(([k, text]) => [`${s}.${k}`, text]));
    const strong = (text) => `<strong>${text.replace(/&/g, '&amp;')}</strong>`;
    const en = read('en');
    const named = flat(Tables.en).filter(([, text]) => !text.includes('{') && en.includes(strong(text))).map(([key]) => key);
    expect(named.length).toBeGreaterThan(50);
    const missing = MANUAL_LANGS.filter((l) => l !== 'en').flatMap((lang) => {
      const table = new Map(flat(Tables[lang]));
      const html = read(lang);
      return named.filter((key) => !html.includes(strong(table.get(key)))).map((key) => `${lang} ${key} "${table.get(key)}"`);
    });
    expect(missing).toEqual([]);
  });

  // Review findings, the same line in every manual: the preview switch is saved with the
  // project (only previews stay out of the player), and Check for Update installs an update
  // it finds at once and closes the program.
  const reviewed = [
    ['en', 'nothing of them is saved', 'and the program closes'],
    ['de', 'Nichts davon wird gespeichert', 'und das Programm schließt sich'],
    ['es', 'nada de ellas se guarda', 'y el programa se cierra'],
    ['fr', 'rien n’en est enregistré', 'et le programme se ferme'],
    ['it', 'nulla di esse viene salvato', 'e il programma si chiude'],
    ['nl', 'er wordt niets van opgeslagen', 'sluit het programma zich'],
    ['pt', 'nada delas é guardado', 'e o programa fecha-se'],
  ];
  it.each(reviewed)('%s: the preview switch is saved; an update found is installed and the program closes', (lang, wrong, closes) => {
    const html = read(lang);
    const previews = html.slice(html.indexOf('<h2 id="preview-content">'), html.indexOf('<table>', html.indexOf('<h2 id="preview-content">')));
    expect(previews).not.toContain(wrong);
    expect(previews).toContain(`<strong>${Tables[lang].inspector.previewContent}</strong> `);
    const row = html.match(new RegExp(`<tr><td class="green">${Tables[lang].update.checkForUpdate}</td><td>(.*?)</td></tr>`))?.[1];
    expect(row).toContain(closes);
    // On Linux only a package for this machine is installed; anything else is saved and the program stays.
    const steps = html.slice(html.indexOf('<h2 id="updates">'));
    expect(steps.slice(0, steps.indexOf('</ol>'))).toContain('Debian');
  });

  it('German says Hochladen for uploading; only the player connection\'s English messages say Upload', () => {
    const prose = read('de').replace(/<code>[^<]*<\/code>/g, '').replace(/(id|href)="[^"]*"/g, '');
    expect(prose.match(/[^.>]*upload[^.<]*/gi) ?? []).toEqual([]);
  });
});

describe('the manual check finds', () => {
  const en = read('en');
  const style = (css) => (html) => html.replace('</style>', `${css}\n</style>`);
  const cases = [
    ['a script', (h) => h.replace('</main>', '<script>alert(1)</script></main>'), /<script>/],
    ['an event attribute', (h) => h.replace('<main>', '<main onmouseover="x()">'), /event attribute onmouseover/],
    ['an external link', (h) => h.replace('</main>', '<a href="https://example.com/">x</a></main>'), /href="https:\/\/example.com\/" leaves/],
    ['a link to a missing heading', (h) => h.replace('</main>', '<a href="#nowhere">x</a></main>'), /href="#nowhere" points at no id/],
    ['an image file', (h) => h.replace('</main>', '<img src="logo.png" alt=""></main>'), /src="logo.png"/],
    ['a frame', (h) => h.replace('</main>', '<iframe title="x"></iframe></main>'), /<iframe>/],
    ['a style sheet link', (h) => h.replace('</head>', '<link rel="stylesheet" href="#x"></head>'), /<link>/],
    ['a refresh to elsewhere', (h) => h.replace('</head>', '<meta http-equiv="refresh" content="0;url=http://x/"></head>'), /<meta>/],
    ['a background from a url', style('main { background: url(http://x/y.png); }'), /url\(\)/],
    ['an imported sheet', style('@import "http://x/y.css";'), /imports/],
    ['a colour outside the tokens', style('.tip { color: #123456; }'), /\.tip \{ color \} uses the colour #123456/],
    ['a named colour outside the tokens', style('h3 { border-color: white; }'), /h3 \{ border-color \} uses the colour white/],
    ['a token redefined elsewhere', style('main { --accent: #ff0000; }'), /main redefines --accent/],
    ['a missing token', (h) => h.replace(/ *--tag-text:[^;]*;\n/, ''), /token --tag-text is not defined/],
    ['a changed token default', (h) => h.replace('--radius: 8px', '--radius: 4px'), /token --radius is 4px/],
    ['chapters out of order', (h) => h.replace('id="overlay"', 'id="tmp"').replace('id="background"', 'id="overlay"').replace('id="tmp"', 'id="background"'), /chapters are .*project-settings, overlay, background/],
    ['a missing chapter', (h) => h.replace('<h2 id="updates">', '<h4 id="updates">'), /chapters are /],
    ['a wrong title', (h) => h.replace(/<title>.*<\/title>/, '<title>Manual</title>'), /title is "Manual"/],
    ['a wrong language', (h) => h.replace('<html lang="en">', '<html lang="de">'), /lang is de/],
    ['a wrong badge', (h) => h.replace('User Manual · English', 'User Manual'), /badge is "User Manual"/],
    ['a troubleshooting topic too few', (h) => h.replace(/<h3 id="ts-rotated">/, '<h4 id="ts-rotated">'), /troubleshooting has 3 sub-topics/],
  ];
  it.each(cases)('%s', (_, mutate, problem) => {
    const mutated = mutate(en);
    expect(mutated).not.toBe(en);
    const problems = manualProblems(mutated, expected('en'));
    expect(problems.some((p) => problem.test(p)), problems.join('\n')).toBe(true);
  });

  it('warning boxes and step numbers keep their own colours', () => {
    expect(manualProblems(en, expected('en')).filter((p) => /colour/.test(p))).toEqual([]);
    expect(en).toMatch(/\.warn \{[^}]*#f0c870/);
  });

  it('a manual whose ids or step lists differ from the English one', () => {
    const manuals = {
      en,
      de: en.replace('<h3 id="ts-rotated">', '<h3 id="ts-turned">'),
      fr: en.replace('<ol class="steps">\n    <li>', '<ol class="steps">\n    <li>extra</li><li>'),
      it: en.replace('</style>', 'p { margin: 0; }</style>'),
    };
    expect(structureProblems(manuals)).toEqual([
      'de: ids differ from the English manual',
      'fr: steps differ from the English manual',
      'it: style differ from the English manual',
    ]);
  });
});

describe('the agreements', () => {
  it('all seven have an intro of two, sections 1 to 11 in upper case and a copyright line', () => {
    expect(agreementProblems(EULA)).toEqual([]);
  });

  it('are all registered', () => {
    expect(Object.keys(EULA).sort()).toEqual([...MANUAL_LANGS].sort());
  });

  const en = EULA.en;
  const cases = [
    ['a third intro paragraph', { ...en, intro: [...en.intro, 'more'] }, /intro must be two paragraphs/],
    ['a missing section', { ...en, sections: en.sections.slice(0, 10) }, /10 sections instead of 11/],
    ['a section out of sequence', { ...en, sections: en.sections.map((s, i) => (i === 3 ? { ...s, title: '5. X' } : s)) }, /section 4 is titled "5. X"/],
    ['a title in lower case', { ...en, sections: en.sections.map((s, i) => (i === 0 ? { ...s, title: '1. Definitions' } : s)) }, /is not upper case/],
    ['an empty body', { ...en, sections: en.sections.map((s, i) => (i === 6 ? { ...s, body: [] } : s)) }, /section 7 has no body/],
    ['no copyright line', { ...en, copyright: '' }, /no copyright line/],
  ];
  it.each(cases)('are checked for %s', (_, broken, problem) => {
    const problems = agreementProblems({ ...EULA, de: broken });
    expect(problems.some((p) => p.startsWith('de: ') && problem.test(p)), problems.join('\n')).toBe(true);
  });

  // "Contacts nobody but the licensor" would be untrue (players, feeds, web pages): the
  // restriction belongs to the purposes of contacting the licensor, as in English.
  it.each([
    ['de', 'nimmt nur Verbindung zum Lizenzgeber auf', 'Mit dem Lizenzgeber nimmt die Software ausschließlich zu diesen Zwecken Verbindung auf:'],
    ['nl', 'neemt uitsluitend contact op met de licentiegever', 'Met de licentiegever neemt de Software uitsluitend voor deze doeleinden contact op:'],
  ])('%s section 6 limits the purposes of contacting the licensor, not whom the program contacts', (lang, wrong, right) => {
    const text = EULA[lang].sections[5].body.join(' ');
    expect(text).not.toContain(wrong);
    expect(text).toContain(right);
  });

  it('a language with another paragraph count than English is reported', () => {
    const de = { ...en, sections: en.sections.map((s, i) => (i === 1 ? { ...s, body: [...s.body, 'more'] } : s)) };
    expect(agreementProblems({ ...EULA, de })).toContain('de: section 2 has 2 paragraphs, English 1');
  });
});
