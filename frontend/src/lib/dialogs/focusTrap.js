// Keyboard focus of the drawers and dialogs: moved into one when it opens, kept inside the
// topmost while it is open, given back to the control that opened it when it closes.
// Frames of the page's own origin inside a dialog (the manual) take part: Tab leaves them at
// their edges to the dialog's next control, and Escape typed inside them reaches the window.
//
// Use: {@attach focusTrap} on the dialog's panel, inside the block that exists while it is open.

const TRAP = 'data-focus-trap';
const FOCUSABLE = 'a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]';

const open = []; // innermost last
const owners = new WeakMap(); // panel -> its trap, also after it closed
let lastFocus = null; // { el, path }: an opener may be gone by the time its dialog shows (a menu entry)

const ancestors = (el) => {
  const path = [];
  for (let n = el.parentElement; n; n = n.parentElement) path.push(n);
  return path;
};

function tabbables(root) {
  return [...root.querySelectorAll(FOCUSABLE)].filter((el) =>
    el.tabIndex >= 0 && !el.disabled && el.type !== 'hidden' && !el.closest('[inert]')
    && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden'
    && (el.getAttribute('contenteditable') !== 'false'));
}

function frameDocument(frame) {
  try {
    return frame.contentDocument?.body ? frame.contentDocument : null;
  } catch {
    return null; // another origin
  }
}

// Focuses `el`; a frame of our origin gets its own first or last control instead.
function enter(el, edge) {
  const doc = el.tagName === 'IFRAME' ? frameDocument(el) : null;
  const inner = doc ? tabbables(doc.body) : [];
  const target = inner.length ? inner[edge === 'last' ? inner.length - 1 : 0] : el;
  target.focus();
}

function enterFirst(trap) {
  const list = tabbables(trap.node);
  if (list.length) enter(list[0], 'first');
  else trap.node.focus();
}

// From the control that opened `trap`: the control to focus when it closes, or null.
function returnTarget(record) {
  for (let rec = record, hops = 0; rec && hops < 8; hops += 1) {
    const { el, path } = rec;
    if (el.isConnected && !el.closest('[inert]')) return el;
    // The opener sat in a dialog that closes as well: that dialog's opener.
    const owner = owners.get(el.closest(`[${TRAP}]`));
    if (owner) {
      rec = owner.opener;
      continue;
    }
    // The opener is gone (a menu closed behind it): the first control of its nearest
    // ancestor still shown, such as the menu's own button.
    const kept = path.find((a) => a.isConnected && !a.closest('[inert]'));
    return kept && kept !== document.body && kept !== document.documentElement ? tabbables(kept)[0] ?? null : null;
  }
  return null;
}

function onFocusIn(e) {
  const el = e.target;
  if (!(el instanceof Element)) return;
  const top = open.at(-1);
  if (top && !top.node.contains(el)) {
    enterFirst(top);
    return;
  }
  lastFocus = { el, path: ancestors(el) };
}

// Tab from `from` (a control of the panel, the frame `from` at its edge, or nothing) in the
// direction of the key; wraps around inside the panel.
function step(trap, e, from) {
  const list = tabbables(trap.node);
  if (!list.length) {
    e.preventDefault();
    trap.node.focus();
    return;
  }
  const i = list.indexOf(from);
  if (from?.tagName === 'IFRAME' && i >= 0) {
    e.preventDefault();
    const next = list[(i + (e.shiftKey ? list.length - 1 : 1)) % list.length];
    enter(next, e.shiftKey ? 'last' : 'first');
  } else if (e.shiftKey ? i <= 0 : i === -1 || i === list.length - 1) {
    e.preventDefault();
    enter(e.shiftKey ? list[list.length - 1] : list[0], e.shiftKey ? 'last' : 'first');
  }
}

function onKeyDown(e) {
  const top = open.at(-1);
  if (!top || e.key !== 'Tab' || e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey) return;
  step(top, e, document.activeElement);
}

// Keys typed inside a frame of our origin: Escape is passed on to the window as if typed
// there; Tab at the frame's first or last control goes on to the panel's next control.
function hookFrame(trap, frame) {
  const doc = frameDocument(frame);
  if (!doc || trap.frames.has(doc)) return;
  trap.frames.add(doc);
  doc.addEventListener('keydown', (e) => {
    if (trap.closed) return;
    if (e.key === 'Escape') {
      frame.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true }));
      return;
    }
    if (e.key !== 'Tab' || open.at(-1) !== trap || e.altKey || e.ctrlKey || e.metaKey) return;
    const inner = tabbables(doc.body);
    const i = inner.indexOf(doc.activeElement);
    const atEdge = e.shiftKey ? i <= 0 : i === inner.length - 1 || (i === -1 && !inner.length);
    if (atEdge) step(trap, e, frame);
  }, true);
}

// From the start: the control that opens a dialog is known before the dialog exists.
if (typeof document !== 'undefined') {
  document.addEventListener('focusin', onFocusIn, true);
  window.addEventListener('keydown', onKeyDown, true);
}

export function focusTrap(node) {
  const active = document.activeElement;
  const opener = active && active !== document.body ? { el: active, path: ancestors(active) } : lastFocus;
  const trap = { node, opener, closed: false, frames: new WeakSet() };
  node.setAttribute(TRAP, '');
  if (!node.hasAttribute('tabindex')) node.tabIndex = -1;
  owners.set(node, trap);
  open.push(trap);

  const onLoad = (e) => e.target?.tagName === 'IFRAME' && hookFrame(trap, e.target);
  node.addEventListener('load', onLoad, true);
  for (const frame of node.querySelectorAll('iframe')) hookFrame(trap, frame);
  enterFirst(trap);

  const close = () => {
    if (trap.closed) return;
    trap.closed = true;
    node.removeEventListener('load', onLoad, true);
    open.splice(open.indexOf(trap), 1);
    // Give the focus back only when it is still in this dialog (or nowhere): a dialog
    // beneath, or the user, may hold it already.
    const focus = document.activeElement;
    if (focus && focus !== document.body && !node.contains(focus) && !focus.closest('[inert]')) return;
    const target = returnTarget(trap.opener);
    if (target) target.focus({ preventScroll: true });
    else if (open.length) enterFirst(open.at(-1));
  };
  // A panel that slides out stays in the page a moment longer; it lets go when it starts.
  node.addEventListener('outrostart', close);
  return close;
}
