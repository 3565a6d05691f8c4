// Measures, in the page, every visible text against what lies behind it: the computed
// colours of the text and of the element and its ancestors, composited by the browser's own
// canvas, so every colour syntax (oklch, color-mix, alpha) counts as it is drawn.
export function measureText() {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 1;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  // The canvas takes no color(srgb …); a colour it cannot read would leave the last one.
  const readable = (colour) => {
    const m = /^color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)(?: \/ ([\d.e-]+))?\)$/.exec(colour);
    if (m) return `rgb(${m[1] * 255} ${m[2] * 255} ${m[3] * 255} / ${m[4] ?? 1})`;
    ctx.fillStyle = '#010203';
    ctx.fillStyle = colour;
    if (ctx.fillStyle === '#010203' && !/^#010203$/i.test(colour)) throw new Error(`unreadable colour ${colour}`);
    return colour;
  };
  const paint = (layers) => {
    ctx.globalAlpha = 1;
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, 1, 1);
    for (const [colour, alpha] of layers) {
      ctx.fillStyle = readable(colour);
      ctx.globalAlpha = alpha;
      ctx.fillRect(0, 0, 1, 1);
    }
    return [...ctx.getImageData(0, 0, 1, 1).data].slice(0, 3).map((v) => v / 255);
  };
  const lin = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const lum = ([r, g, b]) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  const ratio = (a, b) => {
    const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const colourRe = /(?:oklch|oklab|rgba?|color|lab|lch|hsla?)\([^()]*\)/g;
  // Every way the background behind `el` may look: the ancestors' backgrounds from the root
  // down; a gradient adds each of its colours as one more possibility.
  const backgrounds = (el) => {
    const chain = [];
    for (let e = el; e; e = e.parentElement) chain.unshift(e);
    let stacks = [[]];
    for (const e of chain) {
      const s = getComputedStyle(e);
      const own = [s.backgroundColor, ...(s.backgroundImage.match(colourRe) ?? [])];
      if (own.length === 1) {
        stacks = stacks.map((st) => [...st, [own[0], 1]]);
      } else {
        stacks = stacks.flatMap((st) => own.map((c, i) => (i === 0 ? [...st, [c, 1]] : [...st, [own[0], 1], [c, 1]])));
      }
    }
    return stacks;
  };
  const out = [];
  const seen = new Set();
  const consider = (el, text) => {
    if (seen.has(el)) return;
    seen.add(el);
    if (!/[\p{L}\p{N}]/u.test(text)) return; // glyphs and icons are not text
    if (el.closest(':disabled, .disabled')) return; // inactive controls need no contrast
    if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return;
    const box = el.getBoundingClientRect();
    if (box.width < 1 || box.height < 1 || box.bottom < 0 || box.right < 0
      || box.top > innerHeight || box.left > innerWidth) return;
    const s = getComputedStyle(el);
    let opacity = 1;
    for (let e = el; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
    const scale = el.offsetWidth ? box.width / el.offsetWidth : 1;
    const px = parseFloat(s.fontSize) * scale;
    const large = px >= 24 || (px >= 18.66 && Number(s.fontWeight) >= 700);
    const behind = backgrounds(el);
    let worst = Infinity;
    let colours = '';
    for (const st of behind) {
      const [fg, bg] = [paint([...st, [s.color, opacity]]), paint(st)];
      if (ratio(fg, bg) < worst) {
        worst = ratio(fg, bg);
        colours = [fg, bg].map((c) => `#${c.map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('')}`).join(' on ');
      }
    }
    const path = [];
    for (let e = el; e && e !== document.body && path.length < 3; e = e.parentElement) {
      path.unshift(e.tagName.toLowerCase() + (e.classList.length ? '.' + [...e.classList].filter((c) => !c.startsWith('svelte-')).join('.') : ''));
    }
    out.push({ text: text.trim().slice(0, 40), ratio: worst, colours, need: large ? 3 : 4.5, where: path.join(' > '), el });
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.textContent.trim() && n.parentElement && !n.parentElement.closest('script, style, option')) {
      consider(n.parentElement, n.textContent);
    }
  }
  for (const el of document.querySelectorAll('input:not([type=checkbox]):not([type=color]):not([type=range]), select, textarea')) {
    const text = el.tagName === 'SELECT' ? el.selectedOptions[0]?.textContent ?? '' : el.value;
    if (text.trim()) consider(el, text);
  }
  // The selected segment option against the others of its group.
  const groups = [...document.querySelectorAll('.seg-group')].map((g) => {
    const items = out.filter((o) => g.contains(o.el));
    const active = items.filter((o) => o.el.closest('.seg.active'));
    return { active: active.map((o) => o.ratio), others: items.filter((o) => !active.includes(o)).map((o) => o.ratio) };
  });
  return { texts: out.map(({ el, ...rest }) => rest), groups };
}
