import './app.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { invoke } from './lib/bridge.js';

// The window stays hidden until the page asks for it; this also disarms the start-up watchdog.
invoke('show_main_window').catch((e) => console.error(e));

mount(App, { target: document.getElementById('app') });
