import { interReady } from './lib/theme/fontStart.js';
import { flushSync, mount } from 'svelte';
import AppShell from './lib/shell/AppShell.svelte';

// The style sheet comes through the layout's chunk (see lib/shell/layout.js). Nothing is
// laid out before the upright Inter face is in place (see fontStart.js).
interReady.then(() => {
  mount(AppShell, { target: document.getElementById('app') });
  // AppShell's start-up (and so the call that shows the window) runs now, before the
  // browser's next style and layout pass, which would otherwise come first.
  flushSync();
});
