// Reduces the editor's markup to what its toolbar can make. Pasted or dropped content can
// carry anything; the mail must carry no script, no event attribute and no remote image.

const KEEP = new Set(['B', 'STRONG', 'I', 'EM', 'U', 'UL', 'OL', 'LI', 'A', 'IMG', 'BR', 'P', 'DIV', 'SPAN']);
const DROP_WITH_CONTENT = new Set(['SCRIPT', 'STYLE', 'IFRAME', 'OBJECT', 'EMBED', 'TEMPLATE', 'NOSCRIPT', 'SVG', 'MATH', 'HEAD', 'TITLE']);

function safeHref(href) {
  return /^(https?:|mailto:)/i.test(href.trim()) ? href.trim() : null;
}

function safeImage(src) {
  return /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/=\s]*$/i.test(src) ? src : null;
}

function copy(node, doc) {
  if (node.nodeType === 3) return doc.createTextNode(node.nodeValue);
  if (node.nodeType !== 1) return null;
  const tag = node.tagName.toUpperCase();
  if (DROP_WITH_CONTENT.has(tag)) return null;
  const out = KEEP.has(tag) ? doc.createElement(tag.toLowerCase()) : doc.createDocumentFragment();
  if (tag === 'A') {
    const href = safeHref(node.getAttribute('href') ?? '');
    if (href) out.setAttribute('href', href);
  }
  if (tag === 'IMG') {
    const src = safeImage(node.getAttribute('src') ?? '');
    if (!src) return null;
    out.setAttribute('src', src);
    return out;
  }
  for (const child of node.childNodes) {
    const c = copy(child, doc);
    if (c) out.appendChild(c);
  }
  return out;
}

export function sanitizeMessageHtml(html) {
  if (!html) return '';
  const parsed = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
  const out = document.implementation.createHTMLDocument('');
  const box = out.createElement('div');
  for (const child of parsed.body.childNodes) {
    const c = copy(child, out);
    if (c) box.appendChild(c);
  }
  return box.innerHTML;
}
