// The host page starts loading the upright Inter face from its head, so that the file is on
// its way while the page's script is still coming: `window.__interUpright` is the promise of
// the loaded face (null if it failed), which lib/theme/fontStart.js takes up. Only the built
// page knows the file's name; elsewhere (the dev server, a build without that file) the
// placeholder becomes null and fontStart.js loads the face itself.
import { INTER_FAMILY, interDescriptors, interSource } from '../src/lib/theme/interFace.js';

const PLACEHOLDER = '%INTER_UPRIGHT_START%';
const FILE = 'inter-latin-wght-normal.woff2';

export function fontStart() {
  return {
    name: 'font-start',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const asset = Object.values(ctx.bundle ?? {}).find((f) => f.type === 'asset' && f.names?.includes(FILE));
        const start = asset
          ? `new FontFace(${JSON.stringify(INTER_FAMILY)}, ${JSON.stringify(interSource(`./${asset.fileName}`))}, ` +
            `${JSON.stringify(interDescriptors('normal'))}).load().catch(function () { return null; })`
          : 'null';
        return html.replace(PLACEHOLDER, start);
      },
    },
  };
}
