import { mount } from 'svelte';
import AppShell from './lib/shell/AppShell.svelte';

// The style sheet comes through the layout's chunk (see lib/shell/layout.js).
mount(AppShell, { target: document.getElementById('app') });
