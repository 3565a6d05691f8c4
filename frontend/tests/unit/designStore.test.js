import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import {
  designStore as store, configureDesignStore, createDefaultDesign, normalizeDesign, placeNewRect,
  clampToCanvas, fileBaseName, serializeDesignValue,
} from '../../src/lib/designer/designStore.svelte.js';

const saved = [];
beforeEach(() => {
  saved.length = 0;
  configureDesignStore({ updateSettings: (p) => saved.push(p), translate: (k) => (k === 'design.newProjectName' ? 'Neues Projekt' : k) });
  store.design = createDefaultDesign();
  store.selection = null;
  store.projectPath = { path: null, lastKnownPath: null };
  store.appConfig = { ...store.appConfig, maxVideoPlayer: 2 };
});
afterEach(() => vi.useRealTimers());

describe('a new design', () => {
  it('has the documented defaults', () => {
    const d = store.design;
    expect(d.id).toMatch(/^d-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(d).toMatchObject({
      name: 'Neues Projekt', targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p',
      background: { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' },
      overlay: { kind: 'image', imagePath: '', htmlUrl: '', x: 720, y: 405, width: 480, height: 270 },
      layoutMode: 'neither', widgets: [], videos: [],
    });
  });
});

describe('placement and labels', () => {
  it('places widgets and videos with the shift and labels them per kind', () => {
    store.addWidget();
    store.addWidget();
    const rss = store.addWidget('rss');
    const rects = store.design.widgets.map(({ x, y, width, height }) => [x, y, width, height]);
    expect(rects).toEqual([[720, 405, 480, 270], [744, 429, 480, 270], [768, 453, 480, 270]]);
    expect(store.elementLabel('widget', rss)).toBe('rss1');
    expect(store.selection).toEqual({ kind: 'widget', id: rss });
    const v = store.addVideo();
    expect(store.design.videos[0]).toMatchObject({ x: 576, y: 324, width: 768, height: 432, aspectRatio: 'free' });
    expect(store.elementLabel('video', v)).toBe('video1');
    expect(store.elementLabel('widget', 'w-nope')).toBe('');
  });

  it('renumbers after a removal and stops at the video maximum', () => {
    const a = store.addWidget();
    const b = store.addWidget();
    store.selectElement('widget', a);
    store.removeSelected();
    expect(store.elementLabel('widget', b)).toBe('html1');
    expect(store.selection).toBeNull();
    store.addVideo();
    store.addVideo();
    const before = store.design;
    expect(store.addVideo()).toBeNull();
    expect(store.design).toBe(before);
  });

  it('keeps every label right through adds, removals, loads and New, and relabels nothing on a move', () => {
    const labels = () => [
      ...store.design.widgets.map((w) => store.elementLabel('widget', w.id)),
      ...store.design.videos.map((v) => store.elementLabel('video', v.id)),
    ];
    const [h1, r1] = [store.addWidget(), store.addWidget('rss'), store.addWidget(), store.addWidget('rss')];
    store.addVideo();
    const v2 = store.addVideo();
    expect(labels()).toEqual(['html1', 'rss1', 'html2', 'rss2', 'video1', 'video2']);
    const before = store.labels;
    expect(before.widget.get(r1)).toBe('rss1');
    store.updateWidget(r1, { x: 10, y: 10 });
    store.updateVideo(v2, { width: 300 });
    expect(store.labels).toBe(before);
    for (const id of [h1, r1]) {
      store.selectElement('widget', id);
      store.removeSelected();
    }
    expect(labels()).toEqual(['html1', 'rss1', 'video1', 'video2']);
    expect(store.elementLabel('video', store.design.widgets[0].id)).toBe('');
    expect(store.elementLabel('widget', v2)).toBe('');
    store.applyLoadedProject({ widgets: [{ id: 'a', kind: 'rss' }, { id: 'b' }, { id: 'c', kind: 'rss' }], videos: [{ id: 'v' }] }, '/x/L.sig');
    expect(labels()).toEqual(['rss1', 'html1', 'rss2', 'video1']);
    store.clearCanvas();
    expect(labels()).toEqual([]);
    expect(store.elementLabel('widget', 'a')).toBe('');
  });

  it('clamps to the canvas edge', () => {
    expect(placeNewRect(10, 10, 0.25, 3)).toEqual({ x: 0, y: 0, width: 20, height: 20 });
    expect(clampToCanvas({ x: 1800, y: 0, width: 480, height: 270 }, 1920, 1080)).toMatchObject({ x: 1440 });
    expect(clampToCanvas({ x: 300, y: 0, width: 5000, height: 270 }, 1920, 1080)).toMatchObject({ x: 0, width: 1920 });
    expect(clampToCanvas({ x: 0, y: 0, width: 5, height: 5 }, 1920, 1080)).toMatchObject({ width: 20, height: 20 });
  });
});

describe('edits', () => {
  it('rounds, clamps and keeps the identity of untouched elements', () => {
    const a = store.addWidget();
    const b = store.addWidget();
    const untouched = store.design.widgets[1];
    store.updateWidget(a, { x: 100.6, width: 5000 });
    expect(store.design.widgets[0]).toMatchObject({ x: 0, width: 1920 });
    store.updateWidget(a, { x: 100.6, width: 300 });
    expect(store.design.widgets[0]).toMatchObject({ x: 101, width: 300 });
    expect(store.design.widgets[1]).toBe(untouched);
    expect(store.elementLabel('widget', b)).toBe('html2');
  });

  it('derives the other side of a locked video', () => {
    const v = store.addVideo();
    store.setVideoAspectRatio(v, '4:3');
    expect(store.design.videos[0]).toMatchObject({ width: 768, height: 576 });
    store.setVideoHeight(v, 300);
    expect(store.design.videos[0]).toMatchObject({ width: 400, height: 300 });
    store.setVideoAspectRatio(v, '16:9');
    store.setVideoWidth(v, 4000);
    expect(store.design.videos[0]).toMatchObject({ width: 1920, height: 1080 });
  });

  it('rescales on a new target size and ignores bad sizes', () => {
    store.addWidget();
    store.setTargetSize(1080, 1920);
    expect(store.design.widgets[0]).toMatchObject({ x: 405, y: 720, width: 270, height: 480 });
    const before = store.design;
    for (const [w, h] of [[0, 100], [100, -1], [NaN, 100], [Infinity, 5]]) store.setTargetSize(w, h);
    expect(store.design).toBe(before);
    store.setTargetSize(2160, 3840);
    expect(store.design.widgets[0]).toMatchObject({ x: 810, y: 1440, width: 540, height: 960 });
  });

  it('moves the layout mode only through the layer operations', () => {
    store.activateOverlay();
    expect(store.design.layoutMode).toBe('overlay');
    store.setBackgroundColor('#ff0000');
    store.removeBackground();
    expect(store.design.layoutMode).toBe('overlay');
    expect(store.design.background.color).toBe('#000000');
    store.removeOverlay();
    expect(store.design.layoutMode).toBe('neither');
    store.activateBackground();
    expect(store.selection).toEqual({ kind: 'background' });
  });
});

describe('projects', () => {
  it('New keeps the canvas settings and the last known path', () => {
    store.projectPath = { path: '/p/a.sig', lastKnownPath: '/p/a.sig' };
    store.activateBackground();
    store.addWidget();
    const { id, background } = store.design;
    store.clearCanvas();
    expect(store.design).toMatchObject({ id, background, widgets: [], layoutMode: 'background', name: 'Neues Projekt' });
    expect(store.projectPath).toEqual({ path: null, lastKnownPath: '/p/a.sig' });
  });

  it('loading names the design after the file and saves the path once, 400 ms after a burst', () => {
    vi.useFakeTimers();
    store.addWidget();
    store.applyLoadedProject({ id: 'd-1', name: 'ignored', background: { kind: 'color' } }, 'C:\\x\\Lobby.v2.sig');
    vi.advanceTimersByTime(399);
    expect(saved).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(saved).toEqual([{ projectFilePath: 'C:\\x\\Lobby.v2.sig' }]);
    expect(store.design.name).toBe('Lobby.v2');
    expect(store.selection).toBeNull();
  });

  it('file base names', () => {
    for (const [p, n] of [['/a/Lobby.sig', 'Lobby'], ['Lobby.v2.sig', 'Lobby.v2'], ['/a/.hidden', '.hidden'], ['C:\\a\\b', 'b']]) {
      expect(fileBaseName(p)).toBe(n);
    }
  });
});

describe('normalizeDesign', () => {
  it('replaces every bad field', () => {
    const d = normalizeDesign({
      id: '', targetWidth: '1920', targetHeight: -5, rotationDirection: '180', frameRate: '  ',
      background: { kind: 'video', color: 5, mode: 9 },
      overlay: { kind: 'gif', x: 1, y: 2, width: 3, height: 'x' },
      layoutMode: 'BACKGROUND',
      widgets: [{ kind: 'RSS', x: '1', width: 5, intervalSeconds: 0, bottomMarginPx: -7, titleFontSize: 'huge', previewContent: 'true' }],
      videos: [{ aspectRatio: '1:1' }, {}, {}],
    }, 2);
    expect(d).toMatchObject({
      targetWidth: 1920, targetHeight: 1080, rotationDirection: '90', frameRate: '60p', layoutMode: 'background',
      background: { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' },
      overlay: { kind: 'image', x: 720, y: 405, width: 480, height: 270 },
    });
    expect(d.id).toMatch(/^d-/);
    expect(d.widgets[0]).toMatchObject({
      kind: 'html', x: 0, width: 20, height: 20, intervalSeconds: 1, bottomMarginPx: -1, titleFontSize: 'medium',
      previewContent: false, pictureLocation: 'top', url: '',
    });
    expect(d.widgets[0].id).toMatch(/^w-/);
    expect(d.videos).toHaveLength(2);
    expect(d.videos[0]).toMatchObject({ aspectRatio: 'free', sourceUrl: '', width: 20 });
  });

  it('gives an id that a list repeats a fresh one in its later elements, and keeps them all', () => {
    const d = normalizeDesign({
      widgets: [{ id: 'w-a', url: 'one' }, { id: 'w-a', url: 'two' }, { id: 'w-b' }, { id: 'w-a', url: 'three' }],
      // the same id in the other list is another element's
      videos: [{ id: 'w-b' }, { id: 'w-b' }],
    }, 2);
    expect(d.widgets.map((w) => w.url)).toEqual(['one', 'two', '', 'three']);
    expect(d.widgets[0].id).toBe('w-a');
    expect(d.widgets[2].id).toBe('w-b');
    expect(new Set(d.widgets.map((w) => w.id)).size).toBe(4);
    expect(d.widgets[1].id).toMatch(/^w-/);
    expect(d.videos[0].id).toBe('w-b');
    expect(d.videos[1].id).toMatch(/^v-/);
  });

  it('serialises every key in order, integers only after edits', () => {
    store.addWidget('rss');
    store.addVideo();
    store.updateWidget(store.design.widgets[0].id, { x: 33.3, y: 10.5, intervalSeconds: 7.7 });
    const s = serializeDesignValue(store.design);
    expect(Object.keys(s)).toEqual(['id', 'name', 'targetWidth', 'targetHeight', 'rotationDirection', 'frameRate',
      'background', 'overlay', 'layoutMode', 'widgets', 'videos']);
    expect(Object.keys(s.background)).toEqual(['kind', 'color', 'imagePath', 'mode', 'htmlUrl']);
    expect(Object.keys(s.overlay)).toEqual(['kind', 'imagePath', 'htmlUrl', 'x', 'y', 'width', 'height']);
    expect(Object.keys(s.widgets[0])).toHaveLength(15);
    expect(Object.keys(s.videos[0])).toEqual(['id', 'x', 'y', 'width', 'height', 'sourceUrl', 'aspectRatio', 'previewContent']);
    const numbers = JSON.stringify(s).match(/-?\d+(\.\d+)?(?=[,}\]])/g);
    expect(numbers.every((n) => !n.includes('.'))).toBe(true);
  });
});
