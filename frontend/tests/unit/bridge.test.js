import { describe, it, expect, beforeEach } from 'vitest';
import { invoke, listen, convertFileSrc } from '../../src/lib/bridge.js';

describe('bridge', () => {
  let posted;
  beforeEach(() => {
    posted = [];
    window.webkit = {
      messageHandlers: {
        zirerir: {
          postMessage: async (text) => {
            const msg = JSON.parse(text);
            posted.push(msg);
            if (msg.cmd === 'bad') return JSON.stringify({ err: 'Command bad not found' });
            return JSON.stringify({ ok: { echo: msg.args } });
          },
        },
      },
    };
  });

  it('resolves with the value and rejects with the message string', async () => {
    await expect(invoke('x', { url: 'u' })).resolves.toEqual({ echo: { url: 'u' } });
    await expect(invoke('bad')).rejects.toBe('Command bad not found');
    expect(posted[1]).toEqual({ cmd: 'bad', args: {} });
  });

  it('delivers events to listeners until they unlisten', async () => {
    const got = [];
    const un = await listen('upload:progress', (e) => got.push(e.payload.stage));
    window.__zirerirEmit('upload:progress', { stage: 'connecting' });
    window.__zirerirEmit('other', { stage: 'x' });
    un();
    window.__zirerirEmit('upload:progress', { stage: 'done' });
    expect(got).toEqual(['connecting']);
  });

  it('maps image store paths to the asset scheme', () => {
    expect(convertFileSrc('/a b/c.png')).toBe('zr-asset://localhost/%2Fa%20b%2Fc.png');
  });
});
