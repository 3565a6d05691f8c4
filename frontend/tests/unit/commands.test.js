import { describe, it, expect, beforeEach, vi } from 'vitest';
import * as cc from '../../src/lib/shell/commands.js';
import { installBridge } from './support/fake-bridge.js';

describe('CommandClient', () => {
  it.each([
    ['loadSettings', [], 'load_settings', {}],
    ['saveSettings', [{ a: 1 }], 'save_settings', { settings: { a: 1 } }],
    ['previewRssFeed', ['u'], 'preview_rss_feed', { feedUrl: 'u' }],
    ['checkUpdate', [], 'check_update', {}],
    ['runUpdate', ['u', 'h'], 'run_update', { url: 'u', sha256: 'h' }],
    ['sendFeedback', [{ name: 'n' }], 'send_feedback', { payload: { name: 'n' } }],
    ['loadResolutions', [], 'load_resolutions', {}],
    ['loadFrequencies', [], 'load_frequencies', {}],
    ['loadMaxVideoPlayer', [], 'load_max_video_player', {}],
    ['pickBackgroundImage', [], 'pick_background_image', {}],
    ['pickOverlayImage', [], 'pick_overlay_image', {}],
    ['saveProject', [{ id: 'd' }], 'save_project', { design: { id: 'd' } }],
    ['saveProjectTo', [{ id: 'd' }, '/p.sig'], 'save_project_to', { design: { id: 'd' }, path: '/p.sig' }],
    ['loadProject', [], 'load_project', {}],
    ['loadProjectFrom', ['/p.sig'], 'load_project_from', { path: '/p.sig' }],
    ['uploadToPlayer', [{ id: 'd' }, { id: 'p' }], 'upload_to_player', { design: { id: 'd' }, player: { id: 'p' } }],
  ])('%s sends %s with its keys and passes the failure text on', async (fn, args, cmd, sent) => {
    const calls = installBridge({ [cmd]: { err: 'boom' } });
    await expect(cc[fn](...args)).rejects.toBe('boom');
    expect(calls).toEqual([{ cmd, args: sent }]);

    installBridge({ [cmd]: { answer: 42 } });
    await expect(cc[fn](...args)).resolves.toEqual({ answer: 42 });
  });

  describe('wrappers whose failure the page never shows', () => {
    let warn;
    beforeEach(() => {
      warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    });

    it.each([
      // fn, args, cmd, sent, answer, resolved, resolved on failure
      ['showMainWindow', [], 'show_main_window', {}, null, undefined, undefined],
      ['appVersion', [], 'app_version', {}, '36.0101', '36.0101', '35.0907'],
      ['machineSerial', [], 'machine_serial', {}, 'SIGNabc', 'SIGNabc', null],
      ['openUrl', ['http://x'], 'open_url', { url: 'http://x' }, null, undefined, undefined],
      ['probeUrl', ['http://x'], 'probe_url', { url: 'http://x' }, true, true, false],
      ['checkFrameEmbeddable', ['http://x'], 'check_frame_embeddable', { url: 'http://x' }, { blocked: true }, { blocked: true }, null],
    ])('%s', async (fn, args, cmd, sent, answer, ok, failed) => {
      const calls = installBridge({ [cmd]: answer });
      await expect(cc[fn](...args)).resolves.toEqual(ok);
      expect(calls).toEqual([{ cmd, args: sent }]);
      installBridge({ [cmd]: { err: 'nope' } });
      await expect(cc[fn](...args)).resolves.toEqual(failed);
    });

    it('showMainWindow takes up the host page\'s own request once, then asks itself', async () => {
      const calls = installBridge({ show_main_window: null });
      globalThis.__mainWindowShown = Promise.reject('main window not found');
      await expect(cc.showMainWindow()).resolves.toBeUndefined();
      expect(calls).toEqual([]);
      await expect(cc.showMainWindow()).resolves.toBeUndefined();
      expect(calls).toEqual([{ cmd: 'show_main_window', args: {} }]);
    });

    it('writes "open url failed" with the error to the console', async () => {
      installBridge({ open_url: { err: 'only http(s) URLs are allowed' } });
      await cc.openUrl('file:///etc/passwd');
      expect(warn).toHaveBeenCalledWith('open url failed', 'only http(s) URLs are allowed');
    });

    it('probe_url counts only a true answer as reachable', async () => {
      installBridge({ probe_url: 'yes' });
      await expect(cc.probeUrl('http://x')).resolves.toBe(false);
    });
  });

  it('hands each upload:progress payload to the callback', async () => {
    const got = [];
    await cc.listenUploadProgress((p) => got.push(p));
    window.__zirerirEmit('upload:progress', { playerId: 'player-1', stage: 'connecting', message: 'm' });
    expect(got).toEqual([{ playerId: 'player-1', stage: 'connecting', message: 'm' }]);
  });
});
