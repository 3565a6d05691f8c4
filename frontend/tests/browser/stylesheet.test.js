// Checks of the built style sheet itself: the seventeen palettes and the grey defaults, as
// they reach the browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { distDir } from './support.js';
import {
  ThemeIds, ThemeAccents, AccentTextDark, SurfaceRamps, DefaultPalette, STEPS, RAMPS, parseOklch,
} from '../../src/lib/theme/themes.js';

const html = fs.readFileSync(path.join(distDir, 'index.html'), 'utf8');
const cssHref = /href="\.\/(assets\/index-[^"]+\.css)"/.exec(html)[1];
const css = fs.readFileSync(path.join(distDir, cssHref), 'utf8');

function rulesFor(selectorRe, text = css) {
  const out = [];
  for (const m of text.matchAll(new RegExp(`${selectorRe}\\s*\\{([^}]*)\\}`, 'g'))) {
    const decls = new Map();
    for (const d of m[m.length - 1].split(';')) {
      const i = d.indexOf(':');
      if (i > 0) decls.set(d.slice(0, i).trim(), d.slice(i + 1).trim());
    }
    out.push({ id: m[1], decls });
  }
  return out;
}

// Each theme's palette is a sheet of its own, which the page links or inserts alone.
const paletteCss = (id) => fs.readFileSync(path.join(distDir, 'palettes', `${id}.css`), 'utf8');
const palettes = new Map(ThemeIds.flatMap((id) => rulesFor('\\[data-theme="?([a-z]+)"?\\]', paletteCss(id)))
  .map((r) => [r.id, r.decls]));

test('the main sheet carries no theme\'s palette; each theme\'s sheet carries only its own, for both modes', () => {
  assert.doesNotMatch(css, /data-theme/);
  for (const id of ThemeIds) {
    const selectors = [...paletteCss(id).matchAll(/^([^\s/}][^\n{]*?)\s*\{/gm)].map((m) => m[1]);
    assert.deepEqual(selectors, [`[data-theme=${id}]`, `[data-theme=${id}]:not([data-mode=dark])`, `[data-theme=${id}][data-mode=dark]`]);
  }
  assert.match(html, /href="\.\/palettes\/' \+ palette \+ '\.css"/);
  assert.ok(html.includes(` ${ThemeIds.join(' ')} `), 'the host page knows the ids');
});

function color(decls, name) {
  const v = decls.get(name);
  const c = v && parseOklch(v);
  assert.ok(c, `${name} is an OKLCH colour: ${v}`);
  return c;
}

function near(a, b, msg) {
  assert.ok(a.every((x, i) => Math.abs(x - b[i]) < 1e-6), `${msg}: ${a} vs ${b}`);
}

function threshold(decls, ramp) {
  const which = STEPS.map((s) => /contrast-(dark|light)\)$/.exec(decls.get(`--color-${ramp}-contrast-${s}`))?.[1]);
  const last = which.lastIndexOf('dark');
  assert.deepEqual(which, STEPS.map((_, i) => (i <= last ? 'dark' : 'light')), `${ramp}: dark first, then light`);
  return STEPS[last];
}

test('one palette per theme, all setting the same 203 properties', () => {
  assert.deepEqual([...palettes.keys()], ThemeIds);
  const names = [...palettes.get('illetes').keys()].sort();
  assert.equal(names.length, 203);
  for (const [id, decls] of palettes) assert.deepEqual([...decls.keys()].sort(), names, id);
});

test('accents, surface ramps and text on the accent are the themes\' own', () => {
  for (const id of ThemeIds) {
    const p = palettes.get(id);
    near(color(p, '--color-primary-500'), parseOklch(ThemeAccents[id]), `${id} accent`);
    STEPS.forEach((s, i) => near(color(p, `--color-surface-${s}`), SurfaceRamps[id][i], `${id} surface ${s}`));
    const onAccent = /contrast-(dark|light)\)$/.exec(p.get('--color-primary-contrast-500'))[1];
    assert.equal(onAccent, AccentTextDark[id] ? 'dark' : 'light', `${id}: text on the accent`);
    if (AccentTextDark[id]) near(color(p, '--color-primary-contrast-dark'), AccentTextDark[id], `${id} dark text`);
  }
});

test('the default palette is complete as given', () => {
  const p = palettes.get('illetes');
  for (const ramp of RAMPS) {
    const want = DefaultPalette[ramp];
    STEPS.forEach((s, i) => near(color(p, `--color-${ramp}-${s}`), want.steps[i], `${ramp}-${s}`));
    near(color(p, `--color-${ramp}-contrast-dark`), want.dark, `${ramp} dark`);
    assert.equal(threshold(p, ramp), want.darkUpTo, `${ramp} threshold`);
  }
});

test('every ramp of every palette has the shape of the default', () => {
  for (const [id, p] of palettes) {
    for (const ramp of RAMPS) {
      const steps = STEPS.map((s) => color(p, `--color-${ramp}-${s}`));
      const l = steps.map((c) => c[0] * 100);
      for (let i = 1; i < l.length; i++) assert.ok(l[i] < l[i - 1], `${id} ${ramp}: lightness falls at ${STEPS[i]}: ${l}`);
      assert.ok(l[0] >= 95.5 && l[0] <= 99, `${id} ${ramp}-50 at ${l[0]}`);
      assert.ok(l[10] >= 6.5 && l[10] <= 31, `${id} ${ramp}-950 at ${l[10]}`);
      near(color(p, `--color-${ramp}-contrast-light`), [0.99, 0, 0], `${id} ${ramp} light text`);
      const dark = color(p, `--color-${ramp}-contrast-dark`);
      assert.ok(dark[0] >= 0.08 && dark[0] <= 0.1, `${id} ${ramp} dark text lightness`);
      const hue = steps[5][2];
      assert.ok(dark[1] === 0 || Math.abs(dark[2] - hue) <= 15, `${id} ${ramp} dark text hue ${dark[2]} vs ${hue}`);
      assert.ok([300, 400, 500, 600].includes(threshold(p, ramp)), `${id} ${ramp} threshold`);
    }
  }
});

test('the token layer carries neutral grey ramps for an unknown theme', () => {
  const layer = css.slice(css.indexOf('@layer theme{'), css.indexOf('@layer base{'));
  for (const ramp of RAMPS) assert.match(layer, new RegExp(`--color-${ramp}-500:oklch\\(55\\.6% 0 0\\)`));
  assert.match(layer, /--text-scaling:1[;}]/);
  assert.match(layer, /--radius-base:\.25rem/);
});
