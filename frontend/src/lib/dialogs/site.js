// The maker's host serves the web site, the news page and the updates.
export const MAKER_HOST = import.meta.env.VITE_MAKER_HOST || 'updates.tessellink.example';
export const MAKER_SITE_URL = `http://${MAKER_HOST}/`;
export const NEWS_URL = `https://${MAKER_HOST}/news/index.html`;
export const FIRST_COPYRIGHT_YEAR = 2024;

// "2024–2026": from the first year to the given one.
export function copyrightYears(year = new Date().getFullYear()) {
  return year > FIRST_COPYRIGHT_YEAR ? `${FIRST_COPYRIGHT_YEAR}–${year}` : String(year);
}

// "SIGN0123..." -> "SIGN-0123-...": groups of four from the left.
export function groupSerial(text) {
  if (text.length <= 4) return text;
  const groups = [];
  for (let i = 0; i < text.length; i += 4) groups.push(text.slice(i, i + 4));
  return groups.join('-');
}
