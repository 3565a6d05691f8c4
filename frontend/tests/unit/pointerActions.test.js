import { describe, it, expect, vi, afterEach } from 'vitest';
import { movedRect, moveDrag, resizedRect, resizeAction, splitterAction } from '../../src/lib/designer/pointerActions.js';

const canvas = { width: 1920, height: 1080 };

describe('moving', () => {
  it('converts screen pixels by the scale and stops at the edges', () => {
    const rect = { x: 100, y: 100, width: 480, height: 270 };
    expect(movedRect({ x: 100, y: 100 }, 100, 0, 0.5, rect, canvas)).toEqual({ x: 300, y: 100 });
    expect(movedRect({ x: 100, y: 100 }, 5000, 5000, 0.5, rect, canvas)).toEqual({ x: 1440, y: 810 });
    expect(movedRect({ x: 100, y: 100 }, -5000, -1, 0.5, rect, canvas)).toEqual({ x: 0, y: 98 });
  });

  describe('a drag', () => {
    let frames = [];
    const nextFrame = () => {
      const run = frames;
      frames = [];
      for (const f of run) f?.();
    };
    afterEach(() => {
      vi.unstubAllGlobals();
      frames = [];
    });

    // A store that takes (or refuses) each position; the action reads the rectangle as it is.
    function drag({ refuse = false } = {}) {
      vi.stubGlobal('requestAnimationFrame', (f) => frames.push(f));
      vi.stubGlobal('cancelAnimationFrame', (id) => (frames[id - 1] = null));
      const node = document.createElement('div');
      const commits = [];
      const rect = { x: 100, y: 100, width: 480, height: 270 };
      const params = () => ({ scale: 0.5, rect: { ...rect }, bounds: canvas, onChange });
      node.addEventListener('pointerdown', moveDrag(node, params).press);
      function onChange(p) {
        commits.push(p);
        if (!refuse) Object.assign(rect, p);
      }
      const ev = (type, x, y) => Object.assign(new Event(type), { clientX: x, clientY: y, pointerId: 1 });
      node.dispatchEvent(ev('pointerdown', 10, 10));
      return { node, commits, move: (x, y) => node.dispatchEvent(ev('pointermove', x, y)), up: (x, y) => node.dispatchEvent(ev('pointerup', x, y)) };
    }

    it('moves the rectangle at once and commits once a frame and at the release', () => {
      const { node, commits, move, up } = drag();
      move(20, 10);
      move(30, 10);
      move(40, 15);
      expect([node.style.left, node.style.top]).toEqual(['160px', '110px']);
      expect(commits).toEqual([]);
      nextFrame();
      expect(commits).toEqual([{ x: 160, y: 110 }]);
      move(50, 15);
      move(60, 20);
      up(60, 20);
      expect(commits).toEqual([{ x: 160, y: 110 }, { x: 200, y: 120 }]);
      nextFrame();
      nextFrame();
      expect(commits.length).toBe(2);
      expect([node.style.left, node.style.top]).toEqual(['200px', '120px']);
      move(500, 500);
      nextFrame();
      expect(commits.length).toBe(2);
    });

    it('puts the rectangle back where the design kept it when the design refuses the move', () => {
      const { node, commits, move, up } = drag({ refuse: true });
      move(60, 10);
      up(60, 10);
      expect(commits).toEqual([{ x: 200, y: 100 }]);
      expect(node.style.left).toBe('200px');
      nextFrame();
      expect([node.style.left, node.style.top]).toEqual(['100px', '100px']);
    });
  });
});

describe('resizing', () => {
  const w = { x: 1400, y: 100, width: 480, height: 270 };
  const cases = [
    ['e to the far right', 'e', w, 9999, 0, null, { x: 1400, width: 520 }],
    ['w to the far right', 'w', w, 9999, 0, null, { x: 1860, width: 20 }],
    ['n past the bottom', 'n', w, 0, 9999, null, { y: 350, height: 20 }],
    ['s to the far bottom', 's', w, 0, 9999, null, { y: 100, height: 980 }],
    ['16:9 s handle', 's', { x: 0, y: 0, width: 768, height: 432 }, 0, 108, 16 / 9, { width: 960, height: 540 }],
    ['16:9 ne keeps the bottom', 'ne', { x: 0, y: 500, width: 768, height: 432 }, 192, 0, 16 / 9, { width: 960, height: 540, y: 392 }],
    ['16:9 nw keeps the bottom', 'nw', { x: 500, y: 500, width: 768, height: 432 }, -192, -50, 16 / 9, { x: 308, width: 960, height: 540, y: 392 }],
  ];
  for (const [name, handle, r0, dx, dy, ratio, expected] of cases) {
    it(name, () => {
      expect(resizedRect(handle, r0, dx, dy, 1, canvas, ratio)).toMatchObject(expected);
    });
  }
  it('hands the design the last size of a frame, and the size at the release at once', () => {
    const frames = [];
    vi.stubGlobal('requestAnimationFrame', (f) => frames.push(f));
    vi.stubGlobal('cancelAnimationFrame', (id) => (frames[id - 1] = null));
    const node = document.createElement('div');
    const commits = [];
    resizeAction(node, () => ({ handle: 'se', scale: 1, rect: { x: 0, y: 0, width: 100, height: 100 }, bounds: canvas, ratio: null, onChange: (p) => commits.push(p) }));
    const ev = (type, x) => Object.assign(new Event(type), { clientX: x, clientY: 0, pointerId: 1 });
    node.dispatchEvent(ev('pointerdown', 0));
    node.dispatchEvent(ev('pointermove', 10));
    node.dispatchEvent(ev('pointermove', 30));
    expect(commits).toEqual([]);
    frames.splice(0).forEach((f) => f?.());
    expect(commits.map((c) => c.width)).toEqual([130]);
    node.dispatchEvent(ev('pointermove', 50));
    node.dispatchEvent(ev('pointerup', 50));
    expect(commits.map((c) => c.width)).toEqual([130, 150]);
    frames.splice(0).forEach((f) => f?.());
    expect(commits.length).toBe(2);
    vi.unstubAllGlobals();
  });

  it('works in screen pixels at half scale', () => {
    expect(resizedRect('se', { x: 0, y: 0, width: 100, height: 100 }, 50, 25, 0.5, canvas, null)).toEqual({ x: 0, y: 0, width: 200, height: 150 });
  });
});

describe('splitter', () => {
  it('widens when dragged left and stays in its range', () => {
    const node = document.createElement('div');
    let width = 320;
    splitterAction(node, { get: () => width, set: (v) => (width = v), min: 260, max: 560 });
    const ev = (type, x) => Object.assign(new Event(type), { clientX: x, pointerId: 1 });
    node.dispatchEvent(ev('pointerdown', 500));
    node.dispatchEvent(ev('pointermove', 450));
    expect(width).toBe(370);
    node.dispatchEvent(ev('pointermove', 0));
    expect(width).toBe(560);
    node.dispatchEvent(ev('pointermove', 900));
    expect(width).toBe(260);
    node.dispatchEvent(ev('pointerup', 900));
    node.dispatchEvent(ev('pointermove', 500));
    expect(width).toBe(260);
  });
});
