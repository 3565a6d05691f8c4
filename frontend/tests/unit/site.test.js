import { describe, it, expect } from 'vitest';
import { localYear, copyrightYears } from '../../src/lib/dialogs/site.js';

describe('the copyright notice counts to the local year, read from the document', () => {
  it.each([
    ['12/31/2025 23:59:59', 2025],
    ['01/01/2026 00:00:00', 2026],
    ['02/29/2028 12:00:00', 2028],
  ])('%s is in %i', (lastModified, year) => {
    expect(localYear({ lastModified })).toBe(year);
    expect(copyrightYears(localYear({ lastModified }))).toBe(`2024–${year}`);
  });

  it.each(['', 'Thu, 01 Jan 2026 00:00:00 GMT', '2026-01-01'])('a date in another form (%j) falls back to the clock', (lastModified) => {
    expect(localYear({ lastModified })).toBe(new Date().getFullYear());
  });

  it('the first year stands alone', () => {
    expect(copyrightYears(2024)).toBe('2024');
  });
});
