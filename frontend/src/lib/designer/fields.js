// Commit-on-change helpers: a field hands its value on when the user presses Enter, steps
// the arrows or leaves a changed field, then shows what the design holds now (which may be
// clamped or rounded, so it can differ from what was typed).

export function numberFromField(text) {
  if (text === '' || text === null || text === undefined) return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

// Svelte action for <input>: params { get(), commit(value), number }. Browsers fire
// "change" on Enter, on an arrow step and on leaving a changed field.
export function commitField(node, initial) {
  let params = initial;
  const show = () => {
    const v = params.get();
    node.value = v === null || v === undefined ? '' : String(v);
  };
  const onChange = () => {
    params.commit(params.number ? numberFromField(node.value) : node.value);
    show();
  };
  node.addEventListener('change', onChange);
  show();
  return {
    update(next) {
      params = next;
      if (document.activeElement !== node) show();
    },
    destroy() {
      node.removeEventListener('change', onChange);
    },
  };
}
