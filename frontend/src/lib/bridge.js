// The page's only road to the native program.
//
// Commands go through the WebKit script message handler "zirerir", whose reply is the JSON
// text {"ok": value} or {"err": "message"}; a rejection is always the message string.
// Events arrive through window.__zirerirEmit(name, payload), called by the program.

const listeners = new Map(); // event name -> Set of callbacks

function handler() {
  return globalThis.window?.webkit?.messageHandlers?.zirerir;
}

export async function invoke(cmd, args = {}) {
  const h = handler();
  if (!h) throw 'the native bridge is not available';
  let reply;
  try {
    reply = await h.postMessage(JSON.stringify({ cmd, args }));
  } catch (e) {
    throw typeof e === 'string' ? e : String(e?.message ?? e);
  }
  const parsed = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (parsed && Object.prototype.hasOwnProperty.call(parsed, 'err')) throw String(parsed.err);
  return parsed ? parsed.ok : null;
}

export async function listen(event, callback) {
  if (!listeners.has(event)) listeners.set(event, new Set());
  const wrapped = (payload) => callback({ event, payload });
  listeners.get(event).add(wrapped);
  return () => listeners.get(event)?.delete(wrapped);
}

function emit(event, payload) {
  for (const cb of [...(listeners.get(event) ?? [])]) {
    try {
      cb(payload);
    } catch (e) {
      console.error(e);
    }
  }
}

if (globalThis.window) {
  Object.defineProperty(window, '__zirerirEmit', { value: emit, configurable: false, writable: false });
}

// URL under which the page may load a file of the image store.
export function convertFileSrc(path) {
  return 'zr-asset://localhost/' + encodeURIComponent(path);
}

// The asset URL of an image-store file, or null for no file or when it cannot be converted.
export function assetUrl(path) {
  if (!path) return null;
  try {
    return convertFileSrc(path);
  } catch {
    return null;
  }
}
