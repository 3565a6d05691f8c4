// Commit-on-change helpers: a field hands its value on when the user presses Enter, steps
// the arrows or leaves a changed field, then shows what the design holds now (which may be
// clamped or rounded, so it can differ from what was typed).
import { flushSync } from 'svelte';

export function numberFromField(text) {
  if (text === '' || text === null || text === undefined) return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

const asText = (v) => (v === null || v === undefined ? '' : String(v));

// Svelte action for <input>: params { target, value, commit(target, value), number }, where
// target names the element the field shows (an id, or "overlay") and value is what the design
// holds for it. Browsers fire "change" on Enter, on an arrow step and on leaving a changed
// field. Text typed for one element goes to that element even when the field has meanwhile
// been handed another one (a press on another rectangle selects it before the field's change
// event), or leaves the page (a press on the stage, Escape, the target picker).
export function commitField(node, initial) {
  let params = initial;
  let shown = '';
  let typedFor = null; // the params in force at the first keystroke since the field was last shown

  // Writing a field's value re-lays out its text even when the text is the same, and every
  // field of the inspector is handed new parameters on each step of a drag.
  const show = () => {
    shown = asText(params.value);
    if (node.value !== shown) node.value = shown;
    typedFor = null;
  };

  // The design changes a little later than the event: the field may be leaving the page in
  // the middle of a render, where the design must not change.
  const hand = (p) => {
    const text = node.value;
    if (text === shown) return;
    queueMicrotask(() => {
      p.commit(p.target, p.number ? numberFromField(text) : text);
      flushSync();
      if (!typedFor) show();
    });
  };

  const onInput = () => {
    typedFor ??= params;
  };
  const onChange = () => {
    const p = typedFor ?? params;
    typedFor = null;
    hand(p);
  };
  node.addEventListener('input', onInput);
  node.addEventListener('change', onChange);
  show();
  return {
    update(next) {
      params = next;
      if (typedFor && typedFor.target !== next.target) {
        hand(typedFor);
        show();
      } else if (!typedFor) {
        show();
      }
    },
    destroy() {
      node.removeEventListener('input', onInput);
      node.removeEventListener('change', onChange);
      if (typedFor) hand(typedFor);
    },
  };
}
