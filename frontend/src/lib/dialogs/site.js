// The maker's host serves the web site, the news page and the updates.
export const MAKER_HOST = import.meta.env.VITE_MAKER_HOST || 'updates.tessellink.example';
export const MAKER_SITE_URL = `http://${MAKER_HOST}/`;
export const NEWS_URL = `https://${MAKER_HOST}/news/index.html`;
export const FIRST_COPYRIGHT_YEAR = 2024;

// The local year. The page is served without a modification date, so the document's date is
// the current local time, "MM/DD/YYYY hh:mm:ss", worked out by the web view from the system's
// time zone; Date's local-time methods would have the script engine load its own time-zone
// and calendar tables, over 1 MiB that then stays for the life of the page.
export function localYear(doc = document) {
  const year = /^\d\d\/\d\d\/(\d{4}) /.exec(doc.lastModified)?.[1];
  return year ? Number(year) : new Date().getFullYear();
}

// "2024–2026": from the first year to the given one.
export function copyrightYears(year = localYear()) {
  return year > FIRST_COPYRIGHT_YEAR ? `${FIRST_COPYRIGHT_YEAR}–${year}` : String(year);
}

// "SIGN0123..." -> "SIGN-0123-...": groups of four from the left.
export function groupSerial(text) {
  if (text.length <= 4) return text;
  const groups = [];
  for (let i = 0; i < text.length; i += 4) groups.push(text.slice(i, i + 4));
  return groups.join('-');
}
