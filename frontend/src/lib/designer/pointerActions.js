// Pointer drags on the canvas: moving and resizing rectangles in design pixels, and the
// splitter beside the inspector. The math is kept apart from the DOM so it can be tested.
import { MIN_SIZE } from './designStore.svelte.js';

function clamp(v, lo, hi) {
  return Math.min(Math.max(v, lo), Math.max(hi, lo));
}

export function movedRect(start, dxScreen, dyScreen, scale, current, bounds) {
  const dx = dxScreen / scale;
  const dy = dyScreen / scale;
  return {
    x: Math.round(clamp(start.x + dx, 0, Math.max(0, bounds.width - current.width))),
    y: Math.round(clamp(start.y + dy, 0, Math.max(0, bounds.height - current.height))),
  };
}

export function resizedRect(handle, r0, dxScreen, dyScreen, scale, bounds, ratio, min = MIN_SIZE) {
  const dx = dxScreen / scale;
  const dy = dyScreen / scale;
  const W = bounds.width;
  const H = bounds.height;
  let { x, y, width, height } = r0;
  if (handle.includes('w')) {
    const right = r0.x + r0.width;
    x = clamp(r0.x + dx, 0, right - min);
    width = right - x;
  }
  if (handle.includes('n')) {
    const bottom = r0.y + r0.height;
    y = clamp(r0.y + dy, 0, bottom - min);
    height = bottom - y;
  }
  if (handle.includes('e')) width = clamp(r0.width + dx, min, Math.max(min, W - r0.x));
  if (handle.includes('s')) height = clamp(r0.height + dy, min, Math.max(min, H - r0.y));
  if (ratio) {
    if (handle === 'n' || handle === 's') {
      width = clamp(Math.round(height * ratio), min, W);
    } else {
      height = clamp(Math.round(width / ratio), min, H);
      if (handle === 'nw' || handle === 'ne') y = clamp(r0.y + r0.height - height, 0, r0.y + r0.height - min);
    }
  }
  return { x: Math.round(x), y: Math.round(y), width: Math.round(width), height: Math.round(height) };
}

function release(node, id) {
  try {
    node.releasePointerCapture(id);
  } catch {
    // the capture may already be gone
  }
}

function capture(node, id) {
  try {
    node.setPointerCapture(id);
  } catch {
    // synthetic pointers cannot be captured
  }
}

// Shared drag skeleton: begin(e) returns false to ignore the press, move(e) runs per movement,
// end() once the press is over. press(e) begins it: at rest nothing else is listened for, and
// the press itself is heard by the caller, once for many rectangles if it likes.
function pointerDrag(node, getParams, { begin, move, end, stopPropagation }) {
  const onMove = (e) => move(e, getParams());
  const stop = () => {
    node.removeEventListener('pointermove', onMove);
    node.removeEventListener('pointerup', up);
    node.removeEventListener('pointercancel', up);
  };
  const up = (e) => {
    stop();
    release(node, e.pointerId);
    end?.();
  };
  const press = (e) => {
    if (stopPropagation) e.stopPropagation();
    if (begin(e, getParams()) === false) return;
    stop();
    node.addEventListener('pointermove', onMove);
    node.addEventListener('pointerup', up);
    node.addEventListener('pointercancel', up);
    capture(node, e.pointerId);
  };
  return { press, destroy: stop };
}

// A drag begun by a press on the node itself.
function pressedOn(node, drag) {
  node.addEventListener('pointerdown', drag.press);
  return () => {
    node.removeEventListener('pointerdown', drag.press);
    drag.destroy();
  };
}

// The last value of a drag, handed on at most once a frame and at its end: pointer moves come
// faster than frames, and each change of the design is a store operation with its readers.
function frameCommit(commit) {
  let pending = null;
  let frame = 0;
  const run = () => {
    frame = 0;
    if (pending === null) return;
    const p = pending;
    pending = null;
    commit(p);
  };
  return {
    push(p) {
      pending = p;
      frame ||= requestAnimationFrame(run);
    },
    flush() {
      cancelAnimationFrame(frame);
      run();
    },
    cancel() {
      cancelAnimationFrame(frame);
      frame = 0;
      pending = null;
    },
    get pending() {
      return pending !== null;
    },
  };
}

// params() gives { scale, rect, bounds, onChange({x, y}), onStart() } as they are at that
// moment: read only while a press lasts, so nothing of them is kept up to date at rest.
// While the pointer moves, this rectangle's own element follows it at once; the design takes
// the position at most once a frame and at the release. The caller hands on the press.
export function moveDrag(node, params) {
  let start = null;
  const changes = frameCommit((p) => params().onChange(p));
  const drag = pointerDrag(node, params, {
    stopPropagation: true,
    begin(e, p) {
      if (!(p.scale > 0)) return false;
      start = { px: e.clientX, py: e.clientY, x: p.rect.x, y: p.rect.y };
      p.onStart?.();
    },
    move(e, p) {
      if (!(p.scale > 0)) return;
      const at = movedRect(start, e.clientX - start.px, e.clientY - start.py, p.scale, p.rect, p.bounds);
      node.style.left = `${at.x}px`;
      node.style.top = `${at.y}px`;
      changes.push(at);
    },
    end() {
      changes.flush();
      // Where the design placed it wins over where the drag left it (the two agree unless the
      // design refused the move).
      requestAnimationFrame(() => {
        if (start === null || changes.pending) return;
        const { rect } = params();
        node.style.left = `${rect.x}px`;
        node.style.top = `${rect.y}px`;
      });
    },
  });
  return {
    press: drag.press,
    destroy() {
      changes.cancel();
      start = null;
      drag.destroy();
    },
  };
}

// params() gives { handle, scale, rect, bounds, ratio, min, onChange({x, y, width, height}),
// onStart() } as they are at that moment, like a move's.
export function resizeAction(node, params) {
  let start = null;
  const changes = frameCommit((p) => params().onChange(p));
  const destroy = pressedOn(node, pointerDrag(node, params, {
    stopPropagation: true,
    begin(e, p) {
      if (!(p.scale > 0)) return false;
      start = { px: e.clientX, py: e.clientY, rect: { ...p.rect } };
      p.onStart?.();
    },
    move(e, p) {
      if (!(p.scale > 0)) return;
      changes.push(resizedRect(p.handle, start.rect, e.clientX - start.px, e.clientY - start.py, p.scale, p.bounds, p.ratio, p.min ?? MIN_SIZE));
    },
    end() {
      changes.flush();
    },
  }));
  return {
    destroy() {
      changes.cancel();
      destroy();
    },
  };
}

// params: { get(), set(width), inverted, min, max }
export function splitterAction(node, initial) {
  let params = initial;
  let start = null;
  const destroy = pressedOn(node, pointerDrag(node, () => params, {
    stopPropagation: false,
    begin(e, p) {
      start = { px: e.clientX, width: p.get() };
    },
    move(e, p) {
      const raw = e.clientX - start.px;
      const offset = p.inverted ? raw : -raw;
      p.set(clamp(start.width + offset, p.min ?? 200, p.max ?? 800));
    },
  }));
  return { update: (next) => (params = next), destroy };
}
