// Checks of the written content: the manuals are shown in a frame that the page reaches
// into, so they must stay inert and self-contained; all languages keep one structure.
import { JSDOM } from 'jsdom';

export const MANUAL_LANGS = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt'];

export const CHAPTER_IDS = [
  'overview', 'interface', 'project-settings', 'background', 'overlay', 'canvas', 'html-widget',
  'rss-widget', 'video-window', 'preview-content', 'players', 'upload', 'save-load', 'menu',
  'settings', 'updates', 'troubleshooting',
];

// The dark defaults the manual dialog's injected style builds on.
export const TOKEN_DEFAULTS = {
  '--accent': '#4f7cff',
  '--accent2': 'color-mix(in srgb, #4f7cff 72%, black)',
  '--bg': '#0e1013',
  '--bg-card': '#16181d',
  '--fg': '#e8edf0',
  '--fg-muted': '#8b93a1',
  '--border': 'rgba(255, 255, 255, 0.1)',
  '--tag-bg': 'color-mix(in srgb, var(--accent) 14%, var(--bg-card))',
  '--tag-text': 'color-mix(in srgb, var(--accent) 78%, var(--fg))',
  '--green': '#3ecf8e',
  '--orange': '#f59e0b',
  '--red': '#f56565',
  '--radius': '8px',
};

const NAV_GROUPS = 5;
const TROUBLESHOOTING_TOPICS = 4;
const BANNED_ELEMENTS = 'script, iframe, frame, frameset, object, embed, applet, link, base, portal, form, meta[http-equiv]';
const RESOURCE_ATTRS = ['src', 'srcset', 'poster', 'data', 'action', 'formaction', 'background', 'ping', 'manifest', 'cite', 'longdesc', 'xlink:href'];
const COLOUR = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch)\(|\b(?:white|black|red|green|blue|yellow|orange|gray|grey|purple|pink|silver|navy|maroon|teal|olive|lime|aqua|fuchsia|gold)\b/i;

const parse = (html) => new JSDOM(html).window.document;
const squash = (s) => s.replace(/\s+/g, ' ').trim();
const styleText = (doc) => [...doc.querySelectorAll('style')].map((s) => s.textContent).join('\n');

// Innermost rules only, so rules inside @media come out with their own selectors.
function cssRules(css) {
  const out = [];
  for (const m of css.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/([^{}]*)\{([^{}]*)\}/g)) {
    const declarations = m[2].split(';').map((d) => d.trim()).filter(Boolean).map((d) => {
      const i = d.indexOf(':');
      return { prop: d.slice(0, i).trim(), value: d.slice(i + 1).trim() };
    });
    out.push({ selector: squash(m[1]), declarations });
  }
  return out;
}

// The amber warning box and the white step numbers are the only colours of their own.
function colourAllowed(selector, prop) {
  if (selector === ':root') return true;
  if (selector.includes('.warn')) return true;
  return selector.includes('.steps') && selector.includes('::before') && prop === 'color';
}

function styleProblems(doc) {
  const problems = [];
  const css = styleText(doc);
  const inline = [...doc.querySelectorAll('[style]')].map((el) => el.getAttribute('style'));
  for (const text of [css, ...inline]) {
    if (/url\s*\(/i.test(text)) problems.push('style loads a resource with url()');
    if (/@import/i.test(text)) problems.push('style imports another sheet');
  }
  if (inline.length) problems.push('inline style attributes bypass the tokens');

  const rules = cssRules(css);
  const root = rules.find((r) => r.selector === ':root');
  const tokens = Object.fromEntries((root?.declarations ?? []).map((d) => [d.prop, squash(d.value)]));
  for (const [token, value] of Object.entries(TOKEN_DEFAULTS)) {
    if (!(token in tokens)) problems.push(`token ${token} is not defined on :root`);
    else if (tokens[token] !== value) problems.push(`token ${token} is ${tokens[token]}, expected ${value}`);
  }
  for (const { selector, declarations } of rules) {
    for (const { prop, value } of declarations) {
      if (prop.startsWith('--') && selector !== ':root') problems.push(`${selector} redefines ${prop}`);
      const hit = value.replace(/var\(\s*--[\w-]+\s*\)/g, '').match(COLOUR);
      if (hit && !colourAllowed(selector, prop)) problems.push(`${selector} { ${prop} } uses the colour ${hit[0]} instead of a token`);
    }
  }
  return problems;
}

function safetyProblems(html, doc) {
  const problems = [];
  if (/<script/i.test(html)) problems.push('contains a <script>');
  for (const el of doc.querySelectorAll(BANNED_ELEMENTS)) problems.push(`contains <${el.localName}>`);
  for (const el of doc.querySelectorAll('*')) {
    for (const { name, value } of el.attributes) {
      if (/^on/i.test(name)) problems.push(`event attribute ${name} on <${el.localName}>`);
      if (RESOURCE_ATTRS.includes(name.toLowerCase())) problems.push(`${name}="${value}" on <${el.localName}> refers to a resource`);
      if (name.toLowerCase() === 'href') {
        if (!value.startsWith('#')) problems.push(`href="${value}" leaves the document`);
        else if (!doc.getElementById(decodeURIComponent(value.slice(1)))) problems.push(`href="${value}" points at no id`);
      }
    }
  }
  return problems;
}

function chapters(doc) {
  return [...doc.querySelectorAll('main h2')].map((h) => h.id);
}

// Problems of one manual; `expected` holds its lang, title and, where known, badge text.
export function manualProblems(html, expected) {
  const doc = parse(html);
  const problems = [...safetyProblems(html, doc), ...styleProblems(doc)];
  const lang = doc.documentElement.getAttribute('lang');
  if (lang !== expected.lang) problems.push(`lang is ${lang}, expected ${expected.lang}`);
  if (doc.title !== expected.title) problems.push(`title is "${doc.title}", expected "${expected.title}"`);

  const ids = chapters(doc);
  if (ids.join() !== CHAPTER_IDS.join()) problems.push(`chapters are ${ids.join(', ')}`);
  const nav = [...doc.querySelectorAll('nav a')].map((a) => a.getAttribute('href'));
  if (nav.join() !== CHAPTER_IDS.map((id) => `#${id}`).join()) problems.push(`navigation lists ${nav.join(', ')}`);
  const groups = doc.querySelectorAll('nav .nav-group').length;
  if (groups !== NAV_GROUPS) problems.push(`navigation has ${groups} groups`);
  const brand = doc.querySelector('nav .brand');
  if (squash(brand?.textContent ?? '') !== 'Lumatrope Zirerir' || brand.querySelector('span')?.textContent !== 'Zirerir') {
    problems.push('navigation is not headed by the product name with Zirerir in the accent');
  }
  for (const sel of ['main .badge', 'main h1', 'main .tagline', 'main .intro']) {
    if (!doc.querySelector(sel)) problems.push(`missing ${sel}`);
  }
  const badge = squash(doc.querySelector('main .badge')?.textContent ?? '');
  if (expected.badge && badge !== expected.badge) problems.push(`badge is "${badge}", expected "${expected.badge}"`);
  const topics = subTopics(doc).troubleshooting ?? 0;
  if (topics !== TROUBLESHOOTING_TOPICS) problems.push(`troubleshooting has ${topics} sub-topics`);
  return problems;
}

// Number of h3 headings under each chapter.
function subTopics(doc) {
  const counts = {};
  let current = null;
  for (const h of doc.querySelectorAll('main h2, main h3')) {
    if (h.localName === 'h2') counts[(current = h.id)] = 0;
    else if (current) counts[current] += 1;
  }
  return counts;
}

function signature(doc) {
  return {
    ids: [...doc.querySelectorAll('[id]')].map((el) => `${el.localName}#${el.id}`).join(' '),
    topics: JSON.stringify(subTopics(doc)),
    steps: [...doc.querySelectorAll('ol.steps')].map((ol) => ol.children.length).join(),
    style: squash(styleText(doc)),
  };
}

// Every manual against the English one: the same ids, sub-topics, step lists and styles.
export function structureProblems(manuals) {
  const reference = signature(parse(manuals.en));
  const problems = [];
  for (const [lang, html] of Object.entries(manuals)) {
    if (lang === 'en') continue;
    const own = signature(parse(html));
    for (const part of Object.keys(reference)) {
      if (own[part] !== reference[part]) problems.push(`${lang}: ${part} differ from the English manual`);
    }
  }
  return problems;
}

const paragraphs = (list) => Array.isArray(list) && list.length > 0 && list.every((p) => typeof p === 'string' && p.trim() !== '');

// The agreement records: intro of two, sections "1." to "11." in upper case, a copyright
// line, and every language with as many paragraphs per section as English.
export function agreementProblems(eula, codes = MANUAL_LANGS) {
  const problems = [];
  const have = Object.keys(eula).sort().join();
  if (have !== [...codes].sort().join()) problems.push(`agreements for ${have}, expected ${[...codes].sort().join()}`);
  for (const code of codes) {
    const text = eula[code];
    if (!text) continue;
    if (!paragraphs(text.intro) || text.intro.length !== 2) problems.push(`${code}: intro must be two paragraphs`);
    if (typeof text.copyright !== 'string' || !text.copyright.startsWith('©')) problems.push(`${code}: no copyright line`);
    const sections = Array.isArray(text.sections) ? text.sections : [];
    if (sections.length !== 11) problems.push(`${code}: ${sections.length} sections instead of 11`);
    sections.forEach((s, i) => {
      if (typeof s.title !== 'string' || !s.title.startsWith(`${i + 1}. `)) problems.push(`${code}: section ${i + 1} is titled "${s.title}"`);
      else if (s.title !== s.title.toLocaleUpperCase(code)) problems.push(`${code}: section title "${s.title}" is not upper case`);
      if (!paragraphs(s.body)) problems.push(`${code}: section ${i + 1} has no body`);
      else if (code !== 'en' && eula.en?.sections?.[i] && s.body.length !== eula.en.sections[i].body.length) {
        problems.push(`${code}: section ${i + 1} has ${s.body.length} paragraphs, English ${eula.en.sections[i].body.length}`);
      }
    });
  }
  return problems;
}
