// Lets a test hold start-up steps back to watch the splash: before the page loads it sets
// window.__holdSteps = { players: 'NAME' } to hold the step at the fake back end's gate NAME
// until the test releases it (or for good, when it never does).
import { addStartupWork } from '../../../src/lib/shell/startup.js';

for (const step of ['design', 'config', 'players', 'update']) {
  addStartupWork(step, () => {
    const hold = window.__holdSteps?.[step];
    return hold === undefined ? undefined : window.__gate(hold);
  });
}
