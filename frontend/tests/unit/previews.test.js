import { describe, it, expect, vi, afterEach } from 'vitest';
import { videoPlayback, isWebUrl, isSafeImageUrl } from '../../src/lib/previews/urls.js';
import { RssFeed, fontPx } from '../../src/lib/previews/rssFeed.svelte.js';

afterEach(() => vi.useRealTimers());

describe('video sources', () => {
  const cases = [
    ['', 'none'],
    ['rtsp://cam.local/stream', 'none'],
    ['https://cdn.example/live/index.m3u8?token=x', 'hls'],
    ['https://cdn.example/clip.MP4', 'direct'],
    ['https://cdn.example/a.webm#t=3', 'direct'],
    ['/local/movie.ogg', 'direct'],
    ['relative/list.m3u8?x', 'hls'],
    ['https://cdn.example/live', 'mpegts'],
    ['http://10.0.0.5:8080/stream.ts', 'mpegts'],
  ];
  for (const [url, kind] of cases) it(`${url || '(empty)'} -> ${kind}`, () => expect(videoPlayback(url)).toBe(kind));
});

describe('what previews may load', () => {
  it('frames only web addresses and shows only web or inline images', () => {
    expect(['https://a.example/', 'http://a.example/x'].every(isWebUrl)).toBe(true);
    expect(['javascript:alert(1)', 'data:text/html,<b>x</b>', 'file:///etc/passwd', 'zr-asset://localhost/x', 'nonsense'].some(isWebUrl)).toBe(false);
    expect(isSafeImageUrl('data:image/png;base64,AAAA')).toBe(true);
    expect(isSafeImageUrl('javascript:alert(1)')).toBe(false);
    expect(isSafeImageUrl('data:text/html,x')).toBe(false);
  });
});

function deferredFeed() {
  const calls = [];
  const fetchFeed = (url) => new Promise((resolve, reject) => calls.push({ url, resolve, reject }));
  return { calls, fetchFeed };
}
const items = (n, tag = '') => Array.from({ length: n }, (_, i) => ({ title: `${tag}${i + 1}`, lead: '', image: '' }));
const flush = () => Promise.resolve().then(() => Promise.resolve());

describe('feed preview', () => {
  it('rotates at the interval, refetches at the last item and shows it for its full interval', async () => {
    vi.useFakeTimers();
    const { calls, fetchFeed } = deferredFeed();
    const feed = new RssFeed(fetchFeed);
    feed.setInterval(8);
    feed.setUrl('https://f.example/rss');
    expect(feed.status).toBe('loading');
    calls[0].resolve({ sourceName: 'F', sourceLogo: '', items: items(3) });
    await flush();
    expect([feed.status, feed.item.title]).toEqual(['ready', '1']);
    vi.advanceTimersByTime(8000);
    expect(feed.item.title).toBe('2');
    expect(calls).toHaveLength(1);
    vi.advanceTimersByTime(8000);
    expect(feed.item.title).toBe('3');
    expect(calls).toHaveLength(2);
    calls[1].resolve({ sourceName: 'F', sourceLogo: '', items: items(2, 'n') });
    await flush();
    // the last item keeps its full interval; the new list starts after it
    expect(feed.item.title).toBe('3');
    vi.advanceTimersByTime(8000);
    expect(feed.item.title).toBe('n1');
    vi.advanceTimersByTime(7999);
    expect(feed.item.title).toBe('n1');
    vi.advanceTimersByTime(1);
    expect(feed.item.title).toBe('n2');
    feed.end();
  });

  it('an interval of 0 rotates every second; one item neither rotates nor refetches', async () => {
    vi.useFakeTimers();
    const { calls, fetchFeed } = deferredFeed();
    const feed = new RssFeed(fetchFeed);
    feed.setInterval(0);
    feed.setUrl('u');
    calls[0].resolve({ items: items(3) });
    await flush();
    vi.advanceTimersByTime(1000);
    expect(feed.item.title).toBe('2');
    feed.setUrl('v');
    calls[1].resolve({ items: items(1) });
    await flush();
    const before = calls.length;
    vi.advanceTimersByTime(60000);
    expect(feed.index).toBe(0);
    expect(calls.length).toBe(before);
    feed.end();
  });

  it('drops the answer of a fetch whose URL has changed, and keeps items on later failures', async () => {
    const { calls, fetchFeed } = deferredFeed();
    const feed = new RssFeed(fetchFeed);
    feed.setUrl('old');
    feed.setUrl('new');
    calls[0].resolve({ items: items(2, 'old') });
    await flush();
    expect(feed.status).toBe('loading');
    calls[1].resolve({ items: items(2, 'new') });
    await flush();
    expect(feed.item.title).toBe('new1');
    const refetch = feed.fetch();
    calls[2].reject('boom');
    await refetch;
    expect([feed.status, feed.item.title]).toEqual(['ready', 'new1']);
    feed.setUrl('bad');
    calls[3].reject('boom');
    await flush();
    expect(feed.status).toBe('error');
    feed.setUrl('none');
    calls[4].resolve({ items: [] });
    await flush();
    expect(feed.status).toBe('empty');
    feed.setUrl('');
    expect(feed.status).toBe('idle');
    feed.end();
  });

  it('computes font sizes from the widget height', () => {
    expect(fontPx('medium', 270)).toBeCloseTo(11.88, 5);
    expect(fontPx('extraLarge', 1000)).toBeCloseTo(74, 5);
  });
});
