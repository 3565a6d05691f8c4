// The rectangles of one list of the canvas, made and kept up by hand rather than by a keyed
// block of the page's framework: a layout of a thousand rectangles then costs a thousand
// elements with one effect each, not a block, a template, its computed values and its
// listeners each. A step of a drag wakes only the effect of the rectangle it moves, and a
// click only those of the two rectangles whose selection changes.
import { mount, unmount, untrack } from 'svelte';
import { moveDrag, resizeAction } from './pointerActions.js';
import RectPreview from './RectPreview.svelte';

const HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

function div(className) {
  const node = document.createElement('div');
  node.className = className;
  return node;
}

// What every rectangle starts from, copied in one call rather than built node by node.
let blank = null;
function blankRect() {
  if (!blank) {
    blank = div('rect');
    blank.setAttribute('role', 'button');
    blank.tabIndex = 0;
    blank.append(div('bar top'), div('bar bottom'));
  }
  return blank.cloneNode(true);
}

class Rect {
  // set by the list, read by the rectangle's effect
  selected = $state.raw(false);
  hovered = $state.raw(false);
  // what the list holds and the element as the design holds it now
  listed;
  el;
  node = blankRect();
  #top = this.node.firstChild;
  #bottom = this.node.lastChild;
  #spec;
  #drawn = {};
  #preview = null;
  #handles = null;
  #stop;
  #move = null;

  constructor(spec, listed) {
    this.#spec = spec;
    this.listed = listed;
    this.el = spec.element(listed);
    this.selected = spec.selected(this.el, spec.selection);
    this.node.dataset.kind = spec.kind;
    this.node.__rect = this;
    this.#stop = $effect.root(() => {
      $effect.pre(() => this.#draw());
    });
  }

  // Writes only what changed since the last time, as the framework's own updates would.
  #draw() {
    const spec = this.#spec;
    const el = spec.element(this.listed);
    this.el = el;
    const v = spec.view(el);
    const selected = this.selected;
    const handles = selected || this.hovered;
    const z = spec.z;
    const was = this.#drawn;
    const node = this.node;
    const style = `left: ${el.x}px; top: ${el.y}px; width: ${el.width}px; height: ${el.height}px; ` +
      `z-index: ${selected ? z + 1 : z}; --c: ${v.color}; background: ${v.background};`;
    if (style !== was.style) node.style.cssText = style;
    const className = `rect${selected ? ' selected' : ''}${v.content ? ' content' : ''}`;
    if (className !== was.className) node.className = className;
    if (v.label !== was.label) {
      node.setAttribute('aria-label', v.label);
      this.#top.textContent = v.label;
    }
    if (selected !== was.selected) node.setAttribute('aria-pressed', String(selected));
    if (v.widgetKind !== was.widgetKind) {
      if (v.widgetKind == null) delete node.dataset.widgetKind;
      else node.dataset.widgetKind = v.widgetKind;
    }
    if (v.link !== was.link) {
      this.#bottom.title = v.link;
      this.#bottom.textContent = v.link;
    }
    this.#drawn = { style, className, label: v.label, selected, widgetKind: v.widgetKind, link: v.link };
    untrack(() => {
      // most rectangles of a large layout have no preview, and then nothing is made for one
      if (v.content && !this.#preview) this.#showPreview();
      else if (!v.content && this.#preview) this.#hidePreview();
      // Handles exist only while they can be seen, or a drag would carry eight invisible
      // boxes for each rectangle.
      if (handles !== !!this.#handles) {
        if (this.#handles) this.#hideHandles();
        else this.#showHandles();
      }
    });
  }

  // A press on the rectangle, heard by its list: the drag is made at the first one.
  press(e) {
    this.#move ??= moveDrag(this.node, () => this.#spec.move(this.el));
    this.#move.press(e);
  }

  #showPreview() {
    const self = this;
    this.#preview = mount(RectPreview, {
      target: this.node,
      anchor: this.#top,
      props: {
        preview: this.#spec.preview,
        get el() {
          return self.#spec.element(self.listed);
        },
      },
    });
  }

  #hidePreview() {
    unmount(this.#preview);
    this.#preview = null;
  }

  #showHandles() {
    const box = div('handles');
    const stops = HANDLES.map((h) => {
      const handle = div(`handle h-${h}`);
      handle.dataset.handle = h;
      box.append(handle);
      return resizeAction(handle, () => this.#spec.resize(this.el, h)).destroy;
    });
    this.node.append(box);
    this.#handles = { box, stops };
  }

  #hideHandles() {
    for (const stop of this.#handles.stops) stop();
    this.#handles.box.remove();
    this.#handles = null;
  }

  destroy() {
    this.#stop();
    this.#move?.destroy();
    if (this.#preview) this.#hidePreview();
    if (this.#handles) this.#hideHandles();
    this.node.remove();
  }
}

// An attachment for the box that holds one list's rectangles. `spec` gives the list
// (items()), each item's element as the design holds it now (element(listed)), and what the
// rectangles share: their kind, view(el), z, the selection and whether it holds an element
// (selected(el, selection)), move(el), resize(el, handle) and the preview snippet.
export function rectList(spec) {
  return (box) => {
    let rects = new Map();
    // the rectangle under the pointer: one at a time
    let hovered = null;
    // only this box's own rectangles are inside it
    const rectOf = (target) => target?.closest?.('.rect')?.__rect ?? null;

    const reconcile = (list) => {
      const next = new Map();
      // ids are unique within a list (the design store sees to it)
      for (const listed of list) {
        let r = rects.get(listed.id);
        if (r) r.listed = listed;
        else r = new Rect(spec, listed);
        next.set(listed.id, r);
      }
      for (const [key, r] of rects) {
        if (next.get(key) === r) continue;
        if (hovered === r) hovered = null;
        r.destroy();
      }
      rects = next;
      let at = box.firstChild;
      for (const r of next.values()) {
        if (r.node === at) at = at.nextSibling;
        else box.insertBefore(r.node, at);
      }
    };

    $effect.pre(() => {
      const list = spec.items();
      untrack(() => reconcile(list));
    });
    // read before the loop, which finds no rectangle to ask at first
    $effect.pre(() => {
      const selection = spec.selection;
      for (const r of rects.values()) {
        const selected = spec.selected(r.el, selection);
        if (untrack(() => r.selected) !== selected) r.selected = selected;
      }
    });

    // The press and hover are heard on the box, for all its rectangles, rather than on each:
    // three listeners fewer for every rectangle. Hover is followed with over/out.
    const down = (e) => rectOf(e.target)?.press(e);
    const over = (e) => {
      const r = rectOf(e.target);
      if (!r || r === hovered) return;
      if (hovered) hovered.hovered = false;
      hovered = r;
      r.hovered = true;
    };
    const out = (e) => {
      const r = rectOf(e.target);
      if (!r || r !== hovered || r.node.contains(e.relatedTarget)) return;
      r.hovered = false;
      hovered = null;
    };
    box.addEventListener('pointerdown', down);
    box.addEventListener('pointerover', over);
    box.addEventListener('pointerout', out);
    return () => {
      box.removeEventListener('pointerdown', down);
      box.removeEventListener('pointerover', over);
      box.removeEventListener('pointerout', out);
      for (const r of rects.values()) r.destroy();
      rects = new Map();
    };
  };
}
