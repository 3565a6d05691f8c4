// The version and serial the About drawer shows, asked for once, when the layout appears,
// whether or not the drawer is ever opened.
import { appVersion, machineSerial, BUILT_IN_VERSION } from '../shell/commands.js';

export const AboutFacts = $state({ version: BUILT_IN_VERSION, serial: '—' });

let asked = false;

export function loadAboutFacts() {
  if (asked) return;
  asked = true;
  appVersion().then((v) => typeof v === 'string' && (AboutFacts.version = v));
  machineSerial().then((s) => typeof s === 'string' && (AboutFacts.serial = s));
}
