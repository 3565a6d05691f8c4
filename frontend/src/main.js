import './lib/theme/fontStart.js';
import { flushSync, mount } from 'svelte';
import AppShell from './lib/shell/AppShell.svelte';

// The style sheet comes through the layout's chunk (see lib/shell/layout.js).
mount(AppShell, { target: document.getElementById('app') });
// AppShell's start-up (and so the call that shows the window) runs now, before the browser's
// first style and layout pass, which would otherwise come first and take tens of ms.
flushSync();
