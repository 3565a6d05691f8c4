// Lets a test hold start-up steps back to watch the splash: before the page loads it sets
// window.__holdSteps = { players: 300 } (milliseconds per step), or { players: 'NAME' } to
// hold the step at the fake back end's gate NAME until the test releases it.
import { addStartupWork } from '../../../src/lib/shell/startup.js';

for (const step of ['design', 'config', 'players', 'update']) {
  addStartupWork(step, () => {
    const hold = window.__holdSteps?.[step] ?? 0;
    if (typeof hold === 'string') return window.__gate(hold);
    return new Promise((r) => setTimeout(r, hold));
  });
}
