import { mount } from 'svelte';
import AppShell from './lib/shell/AppShell.svelte';
// After the components, so that their scoped styles open the bundle and the palettes,
// tokens and root rules close it.
import './app.css';

mount(AppShell, { target: document.getElementById('app') });
