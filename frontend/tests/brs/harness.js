// Runs generated scripts: the compiler through zirerir-cmd, the script in the BrightScript
// interpreter with the fake player objects of fakes.brs and a list of scripted events.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Writable } from 'node:stream';
import * as brs from '@rokucommunity/brs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../../..');
export const fixturesDir = path.join(repoRoot, 'backend/tests/fixtures/brs');
const buildDir = process.env.ZIRERIR_BUILD ?? path.join(repoRoot, 'build/release');
export const zirerirCmd = path.join(buildDir, 'zirerir-cmd');

const settings = fs.mkdtempSync(path.join(os.tmpdir(), 'zr-brs-'));
process.on('exit', () => fs.rmSync(settings, { recursive: true, force: true }));

// What compile_design answers for the arguments: { resolve: value } or { reject: message }.
export function compileDesign(args) {
  let out;
  try {
    out = execFileSync(zirerirCmd, ['compile_design', JSON.stringify(args)], {
      env: { ...process.env, ProgramData: settings },
      encoding: 'utf8',
    });
  } catch (e) {
    if (e.status !== 1) throw e;
    out = e.stdout;
  }
  const last = out.trim().split('\n').pop();
  const m = /^(resolve|reject) (.*)$/s.exec(last);
  if (!m) throw new Error(`compile_design: ${last}`);
  return { [m[1]]: JSON.parse(m[2]) };
}

// The script text for a design, or throws with the compiler's message.
export function compile(design) {
  const r = compileDesign({ design });
  if (!('resolve' in r)) throw new Error(`compile_design: ${r.reject}`);
  return r.resolve;
}

export function baseDesign(extra = {}) {
  return { id: 'd', name: 'n', background: { kind: 'color' }, overlay: { kind: 'image' }, ...extra };
}

// A value as a BrightScript literal (keys always quoted).
function literal(v) {
  if (v === null || v === undefined) return 'invalid';
  if (typeof v === 'string') return `"${v.replaceAll('"', '" + Chr(34) + "')}"`;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  if (Array.isArray(v)) return `[${v.map(literal).join(', ')}]`;
  return `{ ${Object.entries(v).map(([k, x]) => `${literal(k)}: ${literal(x)}`).join(', ')} }`;
}

// The generated program with the player's built-ins pointed at the fakes.
function instrument(script) {
  return script
    .replace(/^(\s*)(\w+) = CreateObject\(/gm, '$1$2 = FakeCreateObject("$2", ')
    .replace(/\bCreateObject\(/g, 'FakeCreateObject("", ')
    .replace(/\bType\(/g, 'FakeType(')
    .replace(/\bWait\(/g, 'FakeWait(')
    .replace(/\bSleep\(/g, 'FakeSleep(')
    .replace(/^ {4}While true$/m, '    While FakeRunning()')
    .replace(/^Sub Main\(\)$/m, 'Sub Main()\n    FakeSetup()');
}

// Runs the script against the events; `fail` names objects whose creation fails.
// Answers { lines, calls, responses }, calls and responses split per event (index 0: start-up).
export async function run(script, events, { fail = [] } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zr-brs-run-'));
  try {
    const main = path.join(dir, 'main.brs');
    fs.writeFileSync(main, instrument(script));
    fs.copyFileSync(path.join(here, 'fakes.brs'), path.join(dir, 'fakes.brs'));
    fs.writeFileSync(path.join(dir, 'scenario.brs'), [
      'Sub FakeSetup()',
      '    g = GetGlobalAA()',
      `    g.fakeEvents = ${literal(events)}`,
      '    g.fakeNext = 0',
      '    g.fakeIdentity = 0',
      '    g.fakeObjects = {}',
      `    g.fakeFail = ${literal(Object.fromEntries(fail.map((n) => [n, true])))}`,
      'End Sub',
      '',
    ].join('\n'));
    let text = '';
    const sink = new Writable({ write(chunk, _enc, done) { text += chunk.toString(); done(); } });
    let error = '';
    const stderr = new Writable({ write(chunk, _enc, done) { error += chunk.toString(); done(); } });
    await brs.execute([main, path.join(dir, 'fakes.brs'), path.join(dir, 'scenario.brs')],
      { root: dir, stdout: sink, stderr });
    if (error) throw new Error(`interpreter: ${error}`);
    const lines = text.split('\n').filter((l) => l !== '');
    const perEvent = [{ calls: [], prints: [], response: null }];
    for (const line of lines) {
      const cur = perEvent[perEvent.length - 1];
      if (line.startsWith('EVENT ')) perEvent.push({ calls: [], prints: [], response: null });
      else if (line.startsWith('CALL ')) cur.calls.push(line.slice(5));
      else if (line.startsWith('RESPONSE ')) {
        const m = /^RESPONSE (\d+) (\[.*?\]) (.*)$/.exec(line);
        cur.response = { status: Number(m[1]), headers: JSON.parse(m[2]), body: JSON.parse(m[3]) };
      } else cur.prints.push(line);
    }
    return perEvent;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export const http = (params) => ({ type: 'roHttpEvent', params });
