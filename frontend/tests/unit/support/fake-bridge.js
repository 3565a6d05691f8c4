// A recording stand-in for the native bridge. `answers[cmd]` is a value, a function of the
// arguments, or { err } to reject; `gate(cmd)` may return a promise that holds the answer.
export function installBridge(answers = {}, gate = null) {
  const calls = [];
  window.webkit = {
    messageHandlers: {
      zirerir: {
        postMessage: async (text) => {
          const { cmd, args } = JSON.parse(text);
          calls.push({ cmd, args });
          if (gate) await gate(cmd, args);
          let a = answers[cmd];
          if (typeof a === 'function') a = a(args);
          if (a && typeof a === 'object' && 'err' in a) return JSON.stringify({ err: a.err });
          return JSON.stringify({ ok: a ?? null });
        },
      },
    },
  };
  return calls;
}

export function removeBridge() {
  delete window.webkit;
}

// Lets queued promise callbacks run.
export async function flush(times = 10) {
  for (let i = 0; i < times; i++) await Promise.resolve();
}
