// The end-user licence agreement in each interface language; English where a language has
// none of its own.
import en from './eula/en.js';
import de from './eula/de.js';
import es from './eula/es.js';
import fr from './eula/fr.js';
import it from './eula/it.js';
import nl from './eula/nl.js';
import pt from './eula/pt.js';

export const EULA = { en, de, es, fr, it, nl, pt };
