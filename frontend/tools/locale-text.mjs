// `import text from './locale/de.js?text'`: the table as JSON text rather than as a module that
// builds it. The page turns a table into objects the first time its language is needed (see
// i18n.svelte.js), so the six tables of the languages not in use cost their text only.
import { pathToFileURL } from 'node:url';

export function localeText() {
  return {
    name: 'locale-text',
    async load(id) {
      if (!id.endsWith('.js?text')) return null;
      const file = id.slice(0, -'?text'.length);
      this.addWatchFile(file);
      const table = (await import(`${pathToFileURL(file).href}?t=${Date.now()}`)).default;
      return `export default ${JSON.stringify(JSON.stringify(table))};`;
    },
  };
}
