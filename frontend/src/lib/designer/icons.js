// Line icons on a 24-unit grid, drawn with the current text colour.
export const Icons = {
  document: 'M14 3H6a1 1 0 0 0-1 1v16a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V8z M14 3v5h5 M9 13h6 M9 17h6',
  plus: 'M12 5v14 M5 12h14',
  monitor: 'M3 4h18v12H3z M8 20h8 M12 16v4',
  folder: 'M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z',
  floppy: 'M5 3h11l3 3v14a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1z M8 3v5h8V3 M8 21v-7h8v7',
  picture: 'M3 5h18v14H3z M3 16l5-5 4 4 3-3 6 6 M15.5 9.5h.01',
  layers: 'M4 9h11v11H4z M9 4h11v11',
  browser: 'M3 5h18v14H3z M3 9h18 M6 7h.01 M8.5 7h.01',
  rss: 'M5 19h.01 M5 12a7 7 0 0 1 7 7 M5 5a14 14 0 0 1 14 14',
  video: 'M3 7h12v10H3z M15 11l6-4v10l-6-4',
  cross: 'M6 6l12 12 M18 6L6 18',
};
