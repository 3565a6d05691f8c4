// The page's own texts: the language in force, the lookup `t` with its fallbacks, and the
// language list of the menu.
import en from './locale/en.js';
import de from './locale/de.js?text';
import es from './locale/es.js?text';
import fr from './locale/fr.js?text';
import it from './locale/it.js?text';
import nl from './locale/nl.js?text';
import pt from './locale/pt.js?text';

// English, the fallback of every text, as objects; each other table as its JSON text, made
// into objects the first time it is read: a page that keeps to one language never builds the
// other tables.
export const Tables = { en };
for (const [code, text] of Object.entries({ de, es, fr, it, nl, pt })) {
  let table = null;
  Object.defineProperty(Tables, code, { enumerable: true, get: () => (table ??= JSON.parse(text)) });
}

// Menu order; each name in its own language.
export const Locales = [
  { code: 'en', name: 'English' },
  { code: 'de', name: 'Deutsch' },
  { code: 'es', name: 'Español' },
  { code: 'fr', name: 'Français' },
  { code: 'it', name: 'Italiano' },
  { code: 'nl', name: 'Nederlands' },
  { code: 'pt', name: 'Português' },
];
export const LocaleCodes = Locales.map((l) => l.code);
export const LocaleNames = Object.fromEntries(Locales.map((l) => [l.code, l.name]));

export const LocaleState = $state({ id: 'en' });

export function isLocaleCode(code) {
  return LocaleCodes.includes(code);
}

function lookup(table, key) {
  let node = table;
  for (const segment of key.split('.')) {
    if (node === null || typeof node !== 'object' || !Object.hasOwn(node, segment)) return undefined;
    node = node[segment];
  }
  return typeof node === 'string' ? node : undefined;
}

// Reads LocaleState, so a component that shows t(...) follows a change of language.
export function t(key, params) {
  let text = lookup(Tables[LocaleState.id], key) ?? lookup(en, key) ?? key;
  if (params) {
    for (const [name, value] of Object.entries(params)) {
      // split/join: a value is inserted as it is, "$&" and the like included
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

function applyLang() {
  document.documentElement.setAttribute('lang', LocaleState.id);
}

export function loadLocale() {
  try {
    const code = localStorage.getItem('lsg.locale');
    if (isLocaleCode(code)) LocaleState.id = code;
  } catch {
    // storage unavailable: keep the language in force
  }
  applyLang();
}

export function setLocale(code) {
  if (!isLocaleCode(code)) return;
  LocaleState.id = code;
  try {
    localStorage.setItem('lsg.locale', code);
  } catch {
    // storage unavailable: the Settings object still carries the choice
  }
  applyLang();
}
