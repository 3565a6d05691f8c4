// Put into the page before a drag: what the page sees of it. Frame intervals run from the
// press up to the first frame after the release, so that a drag without a single frame still
// counts as one long interval. Script time per move runs from the event to the end of the
// page's update (the store's effects run in a microtask queued during the handlers, before
// the one measuring). The page's own frame callbacks (its commit of the drag to the design)
// are timed the same way.
window.__dragProbe = (() => {
  const probe = { state: 'idle' };
  const raf = window.requestAnimationFrame.bind(window);
  probe.reset = () => Object.assign(probe, { frames: [], moves: 0, coalesced: 0, scripts: [], frameScripts: [] });
  probe.reset();
  let since = 0;
  let moveAt = 0;
  const tick = (now) => {
    if (probe.state !== 'idle') probe.frames.push(now - since);
    if (probe.state === 'released') probe.state = 'idle';
    since = now;
    raf(tick);
  };
  raf(tick);
  window.requestAnimationFrame = (fn) => raf((now) => {
    if (probe.state !== 'pressed') return fn(now);
    const at = performance.now();
    try {
      return fn(now);
    } finally {
      queueMicrotask(() => probe.frameScripts.push(performance.now() - at));
    }
  });
  addEventListener('pointerdown', () => { probe.state = 'pressed'; since = performance.now(); }, true);
  addEventListener('pointermove', (e) => {
    if (probe.state !== 'pressed') return;
    probe.moves++;
    // the positions the platform merged into this event, itself included
    probe.coalesced += e.getCoalescedEvents ? Math.max(1, e.getCoalescedEvents().length) : 1;
    moveAt = performance.now();
  }, true);
  addEventListener('pointermove', () => {
    if (probe.state === 'pressed') queueMicrotask(() => probe.scripts.push(performance.now() - moveAt));
  });
  addEventListener('pointerup', () => { probe.state = 'released'; }, true);
  probe.result = () => ({ frames: probe.frames, moves: probe.moves, coalesced: probe.coalesced, scripts: probe.scripts,
    frameScripts: probe.frameScripts });
  return probe;
})();
