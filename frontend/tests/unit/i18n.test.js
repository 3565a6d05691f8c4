import { describe, it, expect, beforeEach } from 'vitest';
import { t, LocaleState, setLocale, loadLocale, Tables } from '../../src/lib/i18n/i18n.svelte.js';

const root = document.documentElement;

describe('t', () => {
  beforeEach(() => setLocale('en'));

  it.each([
    ['toolbar.loadLast', { name: 'shop.sig' }, 'Load shop.sig'],
    ['toolbar.maxVideoSuffix', undefined, '(max {n})'],
    ['toolbar.maxVideoSuffix', { m: 3 }, '(max {n})'],
    ['players.uploadFailedToast', { name: 'Lobby', error: 'timeout' }, 'Upload to Lobby failed: timeout'],
    ['toolbar.saveFailedToast', { error: 'cost $& and $1' }, 'Save failed: cost $& and $1'],
    ['toolbar.savedToast', { path: '{path}' }, 'Saved {path}'],
    ['toolbar.maxVideoTitle', { n: 0 }, 'Maximum of 0 video windows'],
    ['common', undefined, 'common'],
    ['common.close.x', undefined, 'common.close.x'],
    ['no.such.key', { name: 'x' }, 'no.such.key'],
    ['common.constructor', undefined, 'common.constructor'],
    ['toString', undefined, 'toString'],
  ])('t(%s, %j) is %j', (key, params, want) => {
    expect(t(key, params)).toBe(want);
  });

  it('replaces every occurrence, one property after another', () => {
    Tables.en.__probe = { twice: '{a}-{a}-{b}' };
    try {
      expect(t('__probe.twice', { a: '{b}', b: 'B' })).toBe('B-B-B');
    } finally {
      delete Tables.en.__probe;
    }
  });

  it('falls back to English for a key the language lacks', () => {
    const saved = Tables.de.common.close;
    delete Tables.de.common.close;
    try {
      setLocale('de');
      expect(t('common.close')).toBe('Close');
    } finally {
      Tables.de.common.close = saved;
    }
  });

  it('gives the text of the language in force', () => {
    setLocale('de');
    expect(t('toolbar.loadLast', { name: 'a.sig' })).toBe(Tables.de.toolbar.loadLast.replace('{name}', 'a.sig'));
    expect(t('toolbar.loadLast')).not.toBe(Tables.en.toolbar.loadLast);
  });
});

describe('setLocale and loadLocale', () => {
  beforeEach(() => {
    setLocale('en');
    localStorage.clear();
  });

  it('sets the code, stores it and follows it in lang', () => {
    setLocale('pt');
    expect([LocaleState.id, localStorage.getItem('lsg.locale'), root.lang]).toEqual(['pt', 'pt', 'pt']);
  });

  it.each(['xx', 'DE', '', null, undefined, 3])('ignores %j and writes nothing', (code) => {
    setLocale(code);
    expect([LocaleState.id, localStorage.getItem('lsg.locale'), root.lang]).toEqual(['en', null, 'en']);
  });

  it.each([
    ['de', 'de'],
    ['xx', 'en'],
    [null, 'en'],
  ])('loadLocale with lsg.locale %j starts in %s and sets lang', (stored, want) => {
    if (stored) localStorage.setItem('lsg.locale', stored);
    root.lang = 'whatever';
    loadLocale();
    expect([LocaleState.id, root.lang]).toEqual([want, want]);
    expect(localStorage.getItem('lsg.locale')).toBe(stored);
  });

  it('ignores storage that throws', () => {
    const get = Storage.prototype.getItem;
    const set = Storage.prototype.setItem;
    Storage.prototype.getItem = () => {
      throw new Error('denied');
    };
    Storage.prototype.setItem = Storage.prototype.getItem;
    try {
      loadLocale();
      expect(root.lang).toBe('en');
      setLocale('it');
      expect([LocaleState.id, root.lang]).toEqual(['it', 'it']);
    } finally {
      Storage.prototype.getItem = get;
      Storage.prototype.setItem = set;
    }
  });
});

describe('Tables', () => {
  it('holds English as objects and builds each other table once, when it is first read', async () => {
    const { default: de } = await import('../../src/lib/i18n/locale/de.js');
    const { default: en } = await import('../../src/lib/i18n/locale/en.js');
    expect(Tables.en).toBe(en);
    for (const code of ['de', 'es', 'fr', 'it', 'nl', 'pt']) {
      expect(typeof Object.getOwnPropertyDescriptor(Tables, code).get, code).toBe('function');
    }
    expect(Tables.de).toEqual(de);
    expect(Tables.de).toBe(Tables.de);
    expect(Object.keys(Tables)).toEqual(['en', 'de', 'es', 'fr', 'it', 'nl', 'pt']);
  });
});
