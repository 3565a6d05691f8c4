// Each language's table reaches the page as JSON text. `import text from './locale/de.js?text'`
// gives the text itself: the page turns it into objects the first time its language is needed
// (see i18n.svelte.js), so the tables of the languages not in use cost their text only. A plain
// import gives the table through JSON.parse, which the engine reads faster than the same table
// as an object literal, before the page can show its window.
import { pathToFileURL } from 'node:url';

const LOCALE_MODULE = /\/src\/lib\/i18n\/locale\/[a-z]+\.js$/;

export function localeText() {
  // Read afresh each time, so that a changed file is seen.
  async function tableText(ctx, file) {
    ctx.addWatchFile(file);
    return JSON.stringify((await import(`${pathToFileURL(file).href}?t=${Date.now()}`)).default);
  }
  return {
    name: 'locale-text',
    async load(id) {
      if (id.endsWith('.js?text')) {
        return `export default ${JSON.stringify(await tableText(this, id.slice(0, -'?text'.length)))};`;
      }
      if (LOCALE_MODULE.test(id)) return `export default JSON.parse(${JSON.stringify(await tableText(this, id))});`;
      return null;
    },
  };
}
