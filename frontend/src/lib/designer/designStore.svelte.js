// The one layout the page edits, with its project path, its selection and the operator's
// limits. Every edit replaces the changed element and its list only, so untouched rectangles
// (and their previews) keep their identity.

export const MIN_SIZE = 20;
const TOUCH_DELAY_MS = 400;
// The design's enumerations, each value with the key of its inspector label, in the order
// the inspector offers them.
export const FONT_SIZES = [
  ['extraSmall', 'sizeXS'],
  ['small', 'sizeS'],
  ['medium', 'sizeM'],
  ['large', 'sizeL'],
  ['extraLarge', 'sizeXL'],
];
export const PICTURE_LOCATIONS = [
  ['none', 'pictureNone'],
  ['background', 'pictureBackground'],
  ['left', 'pictureLeft'],
  ['top', 'pictureTop'],
  ['right', 'pictureRight'],
];
export const BACKGROUND_MODES = [
  [0, 'modeCenter'],
  [1, 'modeFit'],
  [2, 'modeFill'],
  [3, 'modeStretch'],
];
export const ASPECT_LOCKS = ['4:3', '16:9', '21:9', 'free'];
const RATIOS = { '4:3': 4 / 3, '16:9': 16 / 9, '21:9': 21 / 9 };
const isOneOf = (list, v) => list.some((e) => (Array.isArray(e) ? e[0] : e) === v);

const DEFAULT_RESOLUTIONS = [
  { width: 1920, height: 1080 },
  { width: 3840, height: 2160 },
];
const DEFAULT_FREQUENCIES = ['25p', '30p', '50p', '60p'];

import { untrack } from 'svelte';
import { SvelteMap } from 'svelte/reactivity';
import { t } from '../i18n/i18n.svelte.js';
import { SettingsCache } from '../shell/settings-cache.js';
import { loadResolutions, loadFrequencies, loadMaxVideoPlayer } from '../shell/commands.js';

// Replaceable in tests.
const hooks = {
  translate: (key) => t(key),
  updateSettings: (patch) => SettingsCache.update(patch),
  loadConfig: () => Promise.all([loadResolutions(), loadFrequencies(), loadMaxVideoPlayer()]),
};

export function configureDesignStore(next) {
  Object.assign(hooks, next);
}

function uuid() {
  return globalThis.crypto.randomUUID();
}

// Nearest integer, halves up.
export function roundHalfUp(v) {
  return Math.floor(v + 0.5);
}

function clamp(v, lo, hi) {
  return Math.min(Math.max(v, lo), Math.max(hi, lo));
}

const isText = (v) => typeof v === 'string';
const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);

export function aspectRatioValue(lock) {
  return RATIOS[lock];
}

export function placeNewRect(W, H, fraction, index) {
  const width = Math.max(MIN_SIZE, roundHalfUp(W * fraction));
  const height = Math.max(MIN_SIZE, roundHalfUp(H * fraction));
  const shift = index * 24;
  return {
    x: clamp(roundHalfUp((W - width) / 2) + shift, 0, Math.max(0, W - width)),
    y: clamp(roundHalfUp((H - height) / 2) + shift, 0, Math.max(0, H - height)),
    width,
    height,
  };
}

export function defaultOverlayRect(W, H) {
  return placeNewRect(W, H, 0.25, 0);
}

export function clampToCanvas(rect, W, H) {
  const width = Math.max(MIN_SIZE, Math.min(rect.width, W));
  const height = Math.max(MIN_SIZE, Math.min(rect.height, H));
  return {
    ...rect,
    width,
    height,
    x: clamp(rect.x, 0, Math.max(0, W - width)),
    y: clamp(rect.y, 0, Math.max(0, H - height)),
  };
}

export function fileBaseName(path) {
  const name = String(path).split(/[\\/]/).pop();
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// What a new widget or video window holds besides its id, kind and rectangle; also what a
// loaded one gets for a missing or unknown value.
const WIDGET_DEFAULTS = {
  url: '',
  previewContent: false,
  suppressPopups: false,
  autoReload: false,
  titleFontSize: 'medium',
  leadFontSize: 'medium',
  intervalSeconds: 8,
  pictureLocation: 'top',
  bottomMarginPx: 0,
};
const VIDEO_DEFAULTS = { sourceUrl: '', aspectRatio: 'free', previewContent: false };

function initialBackground() {
  return { kind: 'color', color: '#000000', imagePath: '', mode: 3, htmlUrl: '' };
}

function initialOverlay(W, H) {
  return { kind: 'image', imagePath: '', htmlUrl: '', ...defaultOverlayRect(W, H) };
}

export function createDefaultDesign(name = hooks.translate('design.newProjectName')) {
  return {
    id: 'd-' + uuid(),
    name,
    targetWidth: 1920,
    targetHeight: 1080,
    rotationDirection: '90',
    frameRate: '60p',
    background: initialBackground(),
    overlay: initialOverlay(1920, 1080),
    layoutMode: 'neither',
    widgets: [],
    videos: [],
  };
}

const ROUNDED_KEYS = ['x', 'y', 'width', 'height', 'intervalSeconds', 'bottomMarginPx'];

function roundChange(change) {
  const out = { ...change };
  for (const k of ROUNDED_KEYS) if (isFiniteNumber(out[k])) out[k] = roundHalfUp(out[k]);
  return out;
}

function normalizeRect(src) {
  return {
    x: isFiniteNumber(src?.x) ? src.x : 0,
    y: isFiniteNumber(src?.y) ? src.y : 0,
    width: isFiniteNumber(src?.width) ? Math.max(MIN_SIZE, src.width) : MIN_SIZE,
    height: isFiniteNumber(src?.height) ? Math.max(MIN_SIZE, src.height) : MIN_SIZE,
  };
}

function normalizeWidget(w) {
  const src = w && typeof w === 'object' ? w : {};
  const W = WIDGET_DEFAULTS;
  return {
    id: isText(src.id) && src.id !== '' ? src.id : 'w-' + uuid(),
    kind: src.kind === 'rss' ? 'rss' : 'html',
    ...normalizeRect(src),
    url: isText(src.url) ? src.url : W.url,
    previewContent: src.previewContent === true,
    suppressPopups: src.suppressPopups === true,
    autoReload: src.autoReload === true,
    titleFontSize: isOneOf(FONT_SIZES, src.titleFontSize) ? src.titleFontSize : W.titleFontSize,
    leadFontSize: isOneOf(FONT_SIZES, src.leadFontSize) ? src.leadFontSize : W.leadFontSize,
    intervalSeconds: isFiniteNumber(src.intervalSeconds) ? Math.max(1, roundHalfUp(src.intervalSeconds)) : W.intervalSeconds,
    pictureLocation: isOneOf(PICTURE_LOCATIONS, src.pictureLocation) ? src.pictureLocation : W.pictureLocation,
    bottomMarginPx: isFiniteNumber(src.bottomMarginPx) ? Math.max(-1, roundHalfUp(src.bottomMarginPx)) : W.bottomMarginPx,
  };
}

function normalizeVideo(v) {
  const src = v && typeof v === 'object' ? v : {};
  return {
    id: isText(src.id) && src.id !== '' ? src.id : 'v-' + uuid(),
    ...normalizeRect(src),
    sourceUrl: isText(src.sourceUrl) ? src.sourceUrl : VIDEO_DEFAULTS.sourceUrl,
    aspectRatio: isOneOf(ASPECT_LOCKS, src.aspectRatio) ? src.aspectRatio : VIDEO_DEFAULTS.aspectRatio,
    previewContent: src.previewContent === true,
  };
}

// The list with an id given again in a later element replaced by a fresh one: the canvas and
// the inspector find each element by its id, and a file that repeats one still opens whole.
function withUniqueIds(list, prefix) {
  const seen = new Set();
  for (const e of list) {
    if (seen.has(e.id)) e.id = prefix + uuid();
    seen.add(e.id);
  }
  return list;
}

// Makes a design from a project file safe to edit; the name is replaced by the caller.
export function normalizeDesign(input, maxVideoPlayer) {
  const d = input && typeof input === 'object' ? input : {};
  const targetWidth = isFiniteNumber(d.targetWidth) && d.targetWidth > 0 ? d.targetWidth : 1920;
  const targetHeight = isFiniteNumber(d.targetHeight) && d.targetHeight > 0 ? d.targetHeight : 1080;
  const bg = d.background && typeof d.background === 'object' ? d.background : {};
  const ov = d.overlay && typeof d.overlay === 'object' ? d.overlay : {};
  const ovRectOk = ['x', 'y', 'width', 'height'].every((k) => isFiniteNumber(ov[k]));
  const ovRect = ovRectOk
    ? { x: ov.x, y: ov.y, width: Math.max(MIN_SIZE, ov.width), height: Math.max(MIN_SIZE, ov.height) }
    : defaultOverlayRect(targetWidth, targetHeight);
  return {
    id: isText(d.id) && d.id !== '' ? d.id : 'd-' + uuid(),
    name: isText(d.name) ? d.name : '',
    targetWidth,
    targetHeight,
    rotationDirection: d.rotationDirection === '270' ? '270' : '90',
    frameRate: isText(d.frameRate) && d.frameRate.trim() !== '' ? d.frameRate : '60p',
    background: {
      kind: bg.kind === 'image' || bg.kind === 'html' ? bg.kind : 'color',
      color: isText(bg.color) ? bg.color : '#000000',
      imagePath: isText(bg.imagePath) ? bg.imagePath : '',
      mode: isOneOf(BACKGROUND_MODES, bg.mode) ? bg.mode : 3,
      htmlUrl: isText(bg.htmlUrl) ? bg.htmlUrl : '',
    },
    overlay: {
      kind: ov.kind === 'html' ? 'html' : 'image',
      imagePath: isText(ov.imagePath) ? ov.imagePath : '',
      htmlUrl: isText(ov.htmlUrl) ? ov.htmlUrl : '',
      ...ovRect,
    },
    layoutMode: d.layoutMode === 'overlay' || d.layoutMode === 'neither' ? d.layoutMode : 'background',
    widgets: withUniqueIds(Array.isArray(d.widgets) ? d.widgets.map(normalizeWidget) : [], 'w-'),
    videos: withUniqueIds(Array.isArray(d.videos) ? d.videos.slice(0, Math.max(1, maxVideoPlayer)).map(normalizeVideo) : [], 'v-'),
  };
}

const WIDGET_KEYS = ['id', 'kind', 'x', 'y', 'width', 'height', 'url', 'previewContent', 'suppressPopups', 'autoReload',
  'titleFontSize', 'leadFontSize', 'intervalSeconds', 'pictureLocation', 'bottomMarginPx'];
const VIDEO_KEYS = ['id', 'x', 'y', 'width', 'height', 'sourceUrl', 'aspectRatio', 'previewContent'];
const BACKGROUND_KEYS = ['kind', 'color', 'imagePath', 'mode', 'htmlUrl'];
const OVERLAY_KEYS = ['kind', 'imagePath', 'htmlUrl', 'x', 'y', 'width', 'height'];

function pick(obj, keys) {
  const out = {};
  for (const k of keys) out[k] = obj[k];
  return out;
}

export function serializeDesignValue(d) {
  return {
    id: d.id,
    name: d.name,
    targetWidth: d.targetWidth,
    targetHeight: d.targetHeight,
    rotationDirection: d.rotationDirection,
    frameRate: d.frameRate,
    background: pick(d.background, BACKGROUND_KEYS),
    overlay: pick(d.overlay, OVERLAY_KEYS),
    layoutMode: d.layoutMode,
    widgets: d.widgets.map((w) => pick(w, WIDGET_KEYS)),
    videos: d.videos.map((v) => pick(v, VIDEO_KEYS)),
  };
}

// Labels of every widget (html1, rss1, html2 ...) and video window (video1 ...), by id, in
// one pass over the lists. `previous` comes back while the ids and kinds stay as they were, so
// a move or resize relabels nothing and nothing that shows a label runs again.
export function elementLabels(widgets, videos, previous = null) {
  const same = (a, b, kinds) =>
    a.length === b.length && a.every((e, i) => e.id === b[i].id && (!kinds || e.kind === b[i].kind));
  if (previous && same(widgets, previous.widgets, true) && same(videos, previous.videos, false)) return previous;
  const widget = new Map();
  const count = { html: 0, rss: 0 };
  for (const w of widgets) widget.set(w.id, `${w.kind}${++count[w.kind]}`);
  const video = new Map(videos.map((v, i) => [v.id, `video${i + 1}`]));
  return { widgets, videos, widget, video };
}

const DESIGN_KEYS = ['id', 'name', 'targetWidth', 'targetHeight', 'rotationDirection', 'frameRate', 'background',
  'overlay', 'layoutMode', 'widgets', 'videos'];

// One signal per key of the design, each written only when its value changes: a reader of the
// canvas size or the layout mode does not wake on every step of a drag.
class DesignFields {
  id = $state.raw();
  name = $state.raw();
  targetWidth = $state.raw();
  targetHeight = $state.raw();
  rotationDirection = $state.raw();
  frameRate = $state.raw();
  background = $state.raw();
  overlay = $state.raw();
  layoutMode = $state.raw();
  widgets = $state.raw();
  videos = $state.raw();

  take(d) {
    for (const k of DESIGN_KEYS) this[k] = d[k];
  }
}

// The elements of one list by id, each read on its own, with its place in the list: a move
// replaces one entry and wakes only the readers of that element.
class ElementIndex {
  #byId = new SvelteMap();
  #at = new Map();
  #list = null;

  // The whole list, after an edit that may have added, removed or reordered elements.
  take(list) {
    if (list === this.#list) return;
    this.#list = list;
    const at = new Map();
    list.forEach((e, i) => {
      // a duplicate id finds the first one, as a search of the list would
      if (at.has(e.id)) return;
      at.set(e.id, i);
      this.#byId.set(e.id, e);
    });
    for (const id of this.#at.keys()) if (!at.has(id)) this.#byId.delete(id);
    this.#at = at;
  }

  // One element of the new list replaced in place.
  put(list, e) {
    this.#list = list;
    this.#byId.set(e.id, e);
  }

  get(id) {
    return this.#byId.get(id);
  }

  indexOf(id) {
    return this.#at.get(id) ?? -1;
  }
}

class DesignState {
  #design = $state.raw(createDefaultDesign());
  // The design's fields and elements, one signal each, for readers that show a part of it.
  fields = new DesignFields();
  #widgets = new ElementIndex();
  #videos = new ElementIndex();
  // Set with the design rather than derived from it: whatever shows a label then hears of a
  // change of the design only when a label changed, not on every step of a drag.
  labels = $state.raw(elementLabels(this.#design.widgets, this.#design.videos));

  constructor() {
    this.#take(this.#design);
  }

  get design() {
    return this.#design;
  }

  set design(next) {
    this.#design = next;
    this.#take(next);
  }

  #take(next, edited = null) {
    this.fields.take(next);
    if (edited) {
      this.#index(edited.list).put(next[edited.list], edited.element);
      return;
    }
    this.#widgets.take(next.widgets);
    this.#videos.take(next.videos);
    this.labels = elementLabels(next.widgets, next.videos, untrack(() => this.labels));
  }

  #index(listKey) {
    return listKey === 'widgets' ? this.#widgets : this.#videos;
  }

  // The widget or video window with that id as the design holds it now, or undefined.
  widget(id) {
    return this.#widgets.get(id);
  }

  video(id) {
    return this.#videos.get(id);
  }

  projectPath = $state.raw({ path: null, lastKnownPath: null });
  selection = $state.raw(null);
  appConfig = $state.raw({
    resolutions: DEFAULT_RESOLUTIONS,
    frequencies: DEFAULT_FREQUENCIES,
    maxVideoPlayer: 2,
  });
  #timer = null;
  // The design as last loaded, saved or made by New, and its text for the comparison.
  #clean = this.design;
  #cleanText = null;

  #markClean(design = this.design) {
    this.#clean = design;
    this.#cleanText = null;
  }

  // The design itself is compared, so an edit undone by hand leaves nothing unsaved.
  hasUnsavedChanges() {
    return this.designTexts().unsaved;
  }

  // The design and the one it is compared with, serialized as JSON texts (a draft keeps
  // both), and whether they differ: one serialization of the design serves both.
  designTexts() {
    this.#cleanText ??= JSON.stringify(serializeDesignValue(this.#clean));
    const design = this.design === this.#clean ? this.#cleanText : JSON.stringify(this.serializeDesign());
    return { design, clean: this.#cleanText, unsaved: design !== this.#cleanText };
  }

  // Writes a waiting change of the last project path at once.
  flushTouch() {
    if (this.#timer === null) return Promise.resolve();
    clearTimeout(this.#timer);
    this.#timer = null;
    return this.#writeTouch();
  }

  #writeTouch() {
    // Only the next start's "Load {name}" needs it; a failure is not worth a toast.
    return Promise.resolve(hooks.updateSettings({ projectFilePath: this.projectPath.lastKnownPath })).catch((e) =>
      console.warn('settings write failed', e),
    );
  }

  touch() {
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#writeTouch();
    }, TOUCH_DELAY_MS);
  }

  #set(change) {
    this.design = { ...this.design, ...change };
  }

  async loadAppConfig() {
    let answers;
    try {
      answers = await hooks.loadConfig();
    } catch {
      return;
    }
    const [resolutions, frequencies, max] = answers;
    this.appConfig = {
      resolutions: Array.isArray(resolutions) && resolutions.length > 0 ? resolutions : DEFAULT_RESOLUTIONS,
      frequencies: Array.isArray(frequencies) && frequencies.length > 0 ? frequencies : DEFAULT_FREQUENCIES,
      maxVideoPlayer: isFiniteNumber(max) && max >= 1 ? max : 2,
    };
  }

  initDesignSession(settings = SettingsCache.snapshot()) {
    this.#set({ name: hooks.translate('design.newProjectName') });
    this.#markClean();
    const p = settings?.projectFilePath;
    this.projectPath = { ...this.projectPath, lastKnownPath: isText(p) && p !== '' ? p : null };
  }

  serializeDesign() {
    return serializeDesignValue(this.design);
  }

  applyLoadedProject(design, path) {
    this.design = { ...normalizeDesign(design, this.appConfig.maxVideoPlayer), name: fileBaseName(path) };
    this.#markClean();
    this.selection = null;
    this.projectPath = { path, lastKnownPath: path };
    this.touch();
  }

  // `saved` is the serialized design that was written; edits made while it was written
  // stay unsaved.
  applySavedPath(path, saved = this.serializeDesign()) {
    this.#set({ name: fileBaseName(path) });
    this.markSaved(saved);
    this.projectPath = { path, lastKnownPath: path };
    this.touch();
  }

  // A kept draft: the design, the one it is compared with and the paths, as they were.
  restoreDraft({ design, clean, path, lastKnownPath }) {
    const max = this.appConfig.maxVideoPlayer;
    const pathOrNull = (p) => (isText(p) && p !== '' ? p : null);
    this.design = normalizeDesign(design, max);
    this.#markClean(clean && typeof clean === 'object' ? normalizeDesign(clean, max) : this.design);
    this.selection = null;
    this.projectPath = { path: pathOrNull(path), lastKnownPath: pathOrNull(lastKnownPath) ?? this.projectPath.lastKnownPath };
  }

  markSaved(saved) {
    this.#markClean({ ...saved, name: this.design.name });
  }

  clearCanvas() {
    this.#set({ widgets: [], videos: [], name: hooks.translate('design.newProjectName') });
    this.#markClean();
    this.selection = null;
    this.projectPath = { ...this.projectPath, path: null };
    this.touch();
  }

  addWidget(kind = 'html') {
    const d = this.design;
    const id = 'w-' + uuid();
    const widget = {
      id,
      kind: kind === 'rss' ? 'rss' : 'html',
      ...placeNewRect(d.targetWidth, d.targetHeight, 0.25, d.widgets.length),
      ...WIDGET_DEFAULTS,
    };
    this.#set({ widgets: [...d.widgets, widget] });
    this.selection = { kind: 'widget', id };
    this.touch();
    return id;
  }

  addVideo() {
    const d = this.design;
    if (d.videos.length >= this.appConfig.maxVideoPlayer) return null;
    const id = 'v-' + uuid();
    const video = {
      id,
      ...placeNewRect(d.targetWidth, d.targetHeight, 0.4, d.videos.length),
      ...VIDEO_DEFAULTS,
    };
    this.#set({ videos: [...d.videos, video] });
    this.selection = { kind: 'video', id };
    this.touch();
    return id;
  }

  // One element replaced: its place comes from the index and nothing else of the design is
  // gone through, unless the change renames or re-kinds it.
  #replaceIn(listKey, i, next) {
    const copy = this.design[listKey].slice();
    const same = copy[i].id === next.id && copy[i].kind === next.kind;
    copy[i] = next;
    this.#design = { ...this.design, [listKey]: copy };
    this.#take(this.#design, same ? { list: listKey, element: next } : null);
  }

  #updateIn(listKey, id, change) {
    const d = this.design;
    const i = this.#index(listKey).indexOf(id);
    if (i >= 0) {
      this.#replaceIn(listKey, i, clampToCanvas({ ...d[listKey][i], ...roundChange(change) }, d.targetWidth, d.targetHeight));
    }
    this.touch();
  }

  updateWidget(id, change) {
    this.#updateIn('widgets', id, change);
  }

  updateVideo(id, change) {
    this.#updateIn('videos', id, change);
  }

  updateOverlay(change) {
    const d = this.design;
    this.#set({ overlay: clampToCanvas({ ...d.overlay, ...roundChange(change) }, d.targetWidth, d.targetHeight) });
    this.touch();
  }

  setVideoAspectRatio(id, lock) {
    const d = this.design;
    const i = this.#videos.indexOf(id);
    if (i >= 0) {
      let next = { ...d.videos[i], aspectRatio: lock };
      const r = aspectRatioValue(lock);
      if (r) next = clampToCanvas({ ...next, height: roundHalfUp(next.width / r) }, d.targetWidth, d.targetHeight);
      this.#replaceIn('videos', i, next);
    }
    this.touch();
  }

  setVideoWidth(id, width) {
    const v = untrack(() => this.#videos.get(id));
    if (!v) return;
    const w = roundHalfUp(width);
    const r = aspectRatioValue(v.aspectRatio);
    this.updateVideo(id, r ? { width: w, height: roundHalfUp(w / r) } : { width: w });
  }

  setVideoHeight(id, height) {
    const v = untrack(() => this.#videos.get(id));
    if (!v) return;
    const h = roundHalfUp(height);
    const r = aspectRatioValue(v.aspectRatio);
    this.updateVideo(id, r ? { height: h, width: roundHalfUp(h * r) } : { height: h });
  }

  removeSelected() {
    const s = this.selection;
    if (!s || (s.kind !== 'widget' && s.kind !== 'video')) return;
    const key = s.kind === 'widget' ? 'widgets' : 'videos';
    this.#set({ [key]: this.design[key].filter((e) => e.id !== s.id) });
    this.selection = null;
    this.touch();
  }

  activateBackground() {
    this.#set({ layoutMode: 'background' });
    this.selection = { kind: 'background' };
    this.touch();
  }

  activateOverlay() {
    this.#set({ layoutMode: 'overlay' });
    this.selection = { kind: 'overlay' };
    this.touch();
  }

  removeBackground() {
    const d = this.design;
    this.#set({ background: initialBackground(), layoutMode: d.layoutMode === 'background' ? 'neither' : d.layoutMode });
    this.selection = null;
    this.touch();
  }

  removeOverlay() {
    const d = this.design;
    this.#set({
      overlay: initialOverlay(d.targetWidth, d.targetHeight),
      layoutMode: d.layoutMode === 'overlay' ? 'neither' : d.layoutMode,
    });
    this.selection = null;
    this.touch();
  }

  setTargetSize(width, height) {
    if (!isFiniteNumber(width) || !isFiniteNumber(height) || width <= 0 || height <= 0) return;
    const d = this.design;
    const sx = width / d.targetWidth;
    const sy = height / d.targetHeight;
    const scale = (e) => ({
      ...e,
      x: roundHalfUp(e.x * sx),
      y: roundHalfUp(e.y * sy),
      width: Math.max(MIN_SIZE, roundHalfUp(e.width * sx)),
      height: Math.max(MIN_SIZE, roundHalfUp(e.height * sy)),
    });
    this.#set({
      targetWidth: roundHalfUp(width),
      targetHeight: roundHalfUp(height),
      widgets: d.widgets.map(scale),
      videos: d.videos.map(scale),
      overlay: scale(d.overlay),
    });
    this.touch();
  }

  setRotationDirection(dir) {
    this.#set({ rotationDirection: dir });
    this.touch();
  }

  setFrameRate(rate) {
    this.#set({ frameRate: rate });
    this.touch();
  }

  #background(change) {
    this.#set({ background: { ...this.design.background, ...change } });
    this.touch();
  }

  #overlay(change) {
    this.#set({ overlay: { ...this.design.overlay, ...change } });
    this.touch();
  }

  setBackgroundKind(kind) { this.#background({ kind }); }
  setBackgroundColor(color) { this.#background({ kind: 'color', color }); }
  setBackgroundImage(imagePath) { this.#background({ kind: 'image', imagePath }); }
  clearBackgroundImage() { this.#background({ imagePath: '' }); }
  setBackgroundMode(mode) { this.#background({ mode }); }
  setBackgroundHtmlUrl(htmlUrl) { this.#background({ kind: 'html', htmlUrl }); }
  setOverlayKind(kind) { this.#overlay({ kind }); }
  setOverlayImage(imagePath) { this.#overlay({ kind: 'image', imagePath }); }
  clearOverlayImage() { this.#overlay({ imagePath: '' }); }
  setOverlayHtmlUrl(htmlUrl) { this.#overlay({ kind: 'html', htmlUrl }); }

  selectElement(kind, id) { this.selection = { kind, id }; }
  selectOverlay() { this.selection = { kind: 'overlay' }; }
  selectBackground() { this.selection = { kind: 'background' }; }
  clearSelection() { this.selection = null; }

  elementLabel(kind, id) {
    return this.labels[kind === 'video' ? 'video' : 'widget'].get(id) ?? '';
  }
}

export const designStore = new DesignState();
