// Characters past Latin-1 in a built script (typographic quotes and dashes of the texts, a few
// symbols) become \u escapes, so that every script is Latin-1 text: the web view keeps each
// script's decoded source for the life of the page, with one byte a character when all of them
// fit in Latin-1 and two otherwise. In the built scripts such characters stand only in strings,
// templates, regular expressions and comments, where the escape means the same character.
const pastLatin1 = /[^\u0000-\u00ff]/g;

// Throws where an escape would change the meaning: right after a backslash.
export function escapePastLatin1(code, name = 'script') {
  if (/\\[^\u0000-\u00ff]/.test(code)) throw new Error(`${name}: a backslash before a character past Latin-1`);
  return code.replace(pastLatin1, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

export function latin1Scripts() {
  return {
    name: 'latin1-scripts',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle)) {
        if (file.type === 'chunk') file.code = escapePastLatin1(file.code, file.fileName);
      }
    },
  };
}
