// Lets a test hold start-up steps back to watch the splash: before the page loads it sets
// window.__holdSteps = { players: 300 } (milliseconds per step).
import { addStartupWork } from '../../../src/lib/shell/startup.js';

for (const step of ['design', 'config', 'players', 'update']) {
  addStartupWork(step, () => new Promise((r) => setTimeout(r, window.__holdSteps?.[step] ?? 0)));
}
