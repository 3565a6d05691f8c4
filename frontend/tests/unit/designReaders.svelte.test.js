import { describe, it, expect, beforeEach, afterEach } from 'vitest';
import { flushSync } from 'svelte';
import { designStore as store, configureDesignStore, createDefaultDesign } from '../../src/lib/designer/designStore.svelte.js';

// Readers of single parts of the design, as the canvas, the inspector and the toolbar read
// them; each edit must wake exactly the readers of what it changed.
describe('readers of the design', () => {
  let ids;
  let woken;
  let stop;

  beforeEach(() => {
    configureDesignStore({ updateSettings: () => {}, translate: (k) => k });
    store.design = createDefaultDesign();
    store.selection = null;
    ids = { a: store.addWidget(), b: store.addWidget('rss'), c: store.addWidget(), v: store.addVideo() };
    woken = new Set();
    const readers = {
      a: () => store.widget(ids.a),
      b: () => store.widget(ids.b),
      v: () => store.video(ids.v),
      targetWidth: () => store.fields.targetWidth,
      frameRate: () => store.fields.frameRate,
      layoutMode: () => store.fields.layoutMode,
      labels: () => store.labels,
    };
    stop = $effect.root(() => {
      for (const [name, read] of Object.entries(readers)) {
        $effect(() => {
          read();
          woken.add(name);
        });
      }
    });
    flushSync();
    woken.clear();
  });
  afterEach(() => stop());

  const cases = [
    ['a move of one widget', () => store.updateWidget(ids.a, { x: 10, y: 20 }), ['a']],
    ['a resize of the video window', () => store.updateVideo(ids.v, { width: 300 }), ['v']],
    ['a locked ratio', () => store.setVideoAspectRatio(ids.v, '16:9'), ['v']],
    ['an unknown id', () => store.updateWidget('w-nope', { x: 1 }), []],
    ['the frame rate', () => store.setFrameRate('25p'), ['frameRate']],
    ['the layout mode', () => store.activateOverlay(), ['layoutMode']],
    ['a new canvas size', () => store.setTargetSize(3840, 2160), ['a', 'b', 'v', 'targetWidth']],
    ['a new widget', () => store.addWidget(), ['labels']],
    ['a widget of another kind', () => store.updateWidget(ids.a, { kind: 'rss' }), ['a', 'labels']],
    ['a removal', () => {
      store.selectElement('widget', ids.b);
      store.removeSelected();
    }, ['b', 'labels']],
    ['New', () => store.clearCanvas(), ['a', 'b', 'v', 'labels']],
  ];
  for (const [name, edit, expected] of cases) {
    it(`${name} wakes ${expected.join(', ') || 'none of them'}`, () => {
      edit();
      flushSync();
      expect([...woken].sort()).toEqual([...expected].sort());
      // each element found by id is the one the design holds, or none once it is gone
      for (const key of ['widgets', 'videos']) {
        const find = key === 'widgets' ? (id) => store.widget(id) : (id) => store.video(id);
        for (const e of store.design[key]) expect(find(e.id)).toBe(e);
      }
      if (name === 'a removal') expect(store.widget(ids.b)).toBeUndefined();
    });
  }

  it('finds the first of two widgets with one id, as the edits do', () => {
    store.applyLoadedProject({ widgets: [{ id: 'w', x: 1 }, { id: 'w', x: 2 }, { id: 'z', x: 3 }] }, '/s/Twins.sig');
    expect(store.widget('w').x).toBe(1);
    store.updateWidget('w', { x: 50 });
    expect(store.design.widgets.map((e) => e.x)).toEqual([50, 2, 3]);
    expect(store.widget('w')).toBe(store.design.widgets[0]);
    expect(store.widget('z')).toBe(store.design.widgets[2]);
  });
});
