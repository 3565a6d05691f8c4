import './app.css';
import { mount } from 'svelte';
import AppShell from './lib/shell/AppShell.svelte';

mount(AppShell, { target: document.getElementById('app') });
