import { describe, it, expect } from 'vitest';
import { Tables, LocaleCodes } from '../../src/lib/i18n/i18n.svelte.js';

function flatten(table) {
  const out = {};
  for (const [section, keys] of Object.entries(table)) {
    for (const [key, text] of Object.entries(keys)) out[`${section}.${key}`] = text;
  }
  return out;
}

const placeholders = (text) => [...text.matchAll(/\{([a-z]+)\}/gi)].map((m) => m[1]).sort();

const en = flatten(Tables.en);
const others = LocaleCodes.filter((c) => c !== 'en');

describe('string tables', () => {
  it('English has the sections and key counts the page uses', () => {
    expect(Object.fromEntries(Object.entries(Tables.en).map(([s, keys]) => [s, Object.keys(keys).length]))).toEqual({
      common: 2, splash: 1, topbar: 7, update: 7, toolbar: 25, canvas: 4, inspector: 80, players: 29,
      about: 6, news: 2, manual: 1, feedback: 26, video: 1, widget: 2, rss: 4, design: 2, upload: 2, settings: 1, unsaved: 5,
    });
  });

  it('there are seven tables', () => {
    expect(Object.keys(Tables).sort()).toEqual([...LocaleCodes].sort());
  });

  it.each(LocaleCodes)('%s: every entry is a non-empty text and sections hold only texts', (code) => {
    for (const [section, keys] of Object.entries(Tables[code])) {
      expect(typeof keys, section).toBe('object');
      for (const [key, text] of Object.entries(keys)) {
        expect(typeof text, `${section}.${key}`).toBe('string');
        expect(text.trim(), `${code} ${section}.${key}`).not.toBe('');
      }
    }
  });

  it.each(others)('%s has exactly the English keys', (code) => {
    expect(Object.keys(flatten(Tables[code])).sort()).toEqual(Object.keys(en).sort());
  });

  it.each(others)('%s uses the same placeholders as English in every text', (code) => {
    const table = flatten(Tables[code]);
    const wrong = Object.keys(en).filter(
      (k) => JSON.stringify(placeholders(table[k] ?? '')) !== JSON.stringify(placeholders(en[k])),
    );
    expect(wrong).toEqual([]);
  });

  it.each(others)('%s keeps the texts that read the same in every language', (code) => {
    const same = [
      'common.copyright', 'inspector.kindHtml', 'inspector.url', 'inspector.urlPlaceholder', 'inspector.x',
      'inspector.y', 'inspector.feedUrlPlaceholder', 'inspector.sizeXS', 'inspector.sizeS', 'inspector.sizeM',
      'inspector.sizeL', 'inspector.sizeXL', 'players.ip', 'players.ipPlaceholder', 'players.https',
      'players.usernamePlaceholder',
    ];
    const table = flatten(Tables[code]);
    expect(same.filter((k) => table[k] !== en[k])).toEqual([]);
  });

  it('English placeholders are only the known names', () => {
    const used = new Set(Object.values(en).flatMap(placeholders));
    expect([...used].sort()).toEqual(['error', 'n', 'name', 'path', 'ratio']);
  });
});

// Wordings a translation review settled. Each line holds the settled text; the comment
// names the mistake it replaced, which must not come back.
describe('reviewed wordings', () => {
  const settled = [
    ['nl', 'feedback.subjectBug', 'Bugmelding'], // "Foutmelding" is an error message, not a report
    ['nl', 'update.upToDate', 'Je hebt de nieuwste versie'], // colloquial "Je bent helemaal bij"
    ['nl', 'feedback.underline', 'Onderstreept'], // the verb beside the adjectives of the other styles
    ['nl', 'inspector.modeFit', 'Inpassen'], // "Passend" beside the verbs Centreren/Vullen/Uitrekken
    ['nl', 'inspector.sizeMHint', 'Middelgroot (standaard)'],
    ['es', 'inspector.suppressPopupsHint', /\. No se garantiza que funcione en todos los sitios\.$/],
    ['es', 'feedback.email', 'Correo'], // "Correo electrónico" wraps in the form's label column
    ['fr', 'inspector.orientationFlip90', 'pivotée de 90°'], // agrees with "Verticale"
    ['fr', 'inspector.orientationFlip270', 'pivotée de 270°'],
    ['pt', 'feedback.subjectFeature', 'Pedido de melhoria'], // "Nova funcionalidade" lost the request
    ['it', 'inspector.modeStretch', 'Estendi'],
    ['de', 'topbar.about', 'Info'], // "Über" alone is half a phrase
    ['de', 'about.title', 'Info'],
    ['de', 'inspector.modeCenter', 'Zentrieren'], // the verb beside Einpassen/Füllen/Strecken
  ];
  it.each(settled)('%s %s', (code, key, want) => {
    const text = flatten(Tables[code])[key];
    if (want instanceof RegExp) expect(text).toMatch(want);
    else expect(text).toBe(want);
  });

  it('German says Hochladen for uploading, in every text', () => {
    expect(Object.entries(flatten(Tables.de)).filter(([, text]) => /upload/i.test(text))).toEqual([]);
  });
});
