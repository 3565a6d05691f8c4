// What a preview may load. Project files come from anywhere, so only web addresses are
// framed and only web or inline images are shown.

export function isWebUrl(url) {
  try {
    const u = new URL(url);
    return u.protocol === 'http:' || u.protocol === 'https:';
  } catch {
    return false;
  }
}

export function isSafeImageUrl(url) {
  if (typeof url !== 'string' || url === '') return false;
  if (/^data:image\//i.test(url)) return true;
  return isWebUrl(url);
}

// How a video source is played: 'none', 'hls', 'direct' or 'mpegts'.
export function videoPlayback(source) {
  if (!source || source.startsWith('rtsp://')) return 'none';
  let path;
  try {
    path = new URL(source).pathname.toLowerCase();
  } catch {
    path = source.toLowerCase().split('?')[0].split('#')[0];
  }
  if (path.endsWith('.m3u8')) return 'hls';
  if (path.endsWith('.mp4') || path.endsWith('.webm') || path.endsWith('.ogg')) return 'direct';
  return 'mpegts';
}
