// What the page benches share: the design of N widgets and the built page in headless
// Chromium with a fake back end that answers at once.
import { serve, launch, installFakeBackend } from '../../frontend/tests/browser/support.js';

export { serve, launch };

export const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

const widget = (i) => ({
  id: `w-${i}`, kind: i % 2 ? 'rss' : 'html', x: (i * 37) % 1500, y: (i * 53) % 800, width: 400, height: 260,
  url: `https://news.example.test/${i}`, previewContent: false, suppressPopups: false, autoReload: false,
  titleFontSize: 'medium', leadFontSize: 'medium', intervalSeconds: 8, pictureLocation: 'top', bottomMarginPx: 0,
});
export const design = (count) => ({
  id: 'd-bench', name: 'Bench', targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p',
  background: { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' },
  overlay: { kind: 'image', imagePath: '', htmlUrl: '', x: 720, y: 405, width: 480, height: 270 },
  layoutMode: 'neither',
  // the first one stays clear of the others, so a press lands on it
  widgets: [{ ...widget(0), x: 1500, y: 800, width: 400, height: 260 }, ...Array.from({ length: count - 1 }, (_, i) => ({ ...widget(i + 1), x: (i * 37) % 1000, y: (i * 53) % 500 }))],
  videos: [],
});

const answers = {
  load_settings: {},
  load_resolutions: [{ width: 1920, height: 1080 }],
  load_frequencies: ['60p'],
  load_max_video_player: 2,
};

// The designer of the built page, its back end holding a design of `count` widgets to load.
export async function designer(browser, url, count, viewport = { width: 1600, height: 1000 }) {
  const page = await browser.newPage({ viewport });
  await installFakeBackend(page, { ...answers, load_project: { design: design(count), path: '/shows/Bench.sig' } });
  await page.goto(url + '/index.html');
  await page.waitForSelector('#designer-toolbar');
  await page.waitForFunction(() => !document.querySelector('.splash'));
  return page;
}

// Loads the back end's design through the File menu and waits for its rectangles.
export async function loadDesign(page, count) {
  await page.click('#designer-toolbar .popover:nth-of-type(1) .tbtn');
  await page.getByRole('menuitem', { name: 'Load', exact: true }).click();
  await page.waitForFunction((n) => document.querySelectorAll('.stage .rect').length === n, count);
}
