// The state of one feed preview: fetching with generations, and rotation through the items
// with a refetch when the last item is reached.

export class RssFeed {
  items = $state.raw([]);
  index = $state(0);
  sourceName = $state('');
  sourceLogo = $state('');
  status = $state('idle');
  #fetching = false;
  #generation = 0;
  #url = '';
  #interval = 8;
  #timer = null;
  #fetchFeed;
  #ended = false;
  // Items of a lap's refetch, shown when the last item's interval is over.
  #pending = null;

  constructor(fetchFeed) {
    this.#fetchFeed = fetchFeed;
  }

  get item() {
    return this.items[this.index] ?? null;
  }

  setUrl(url) {
    this.#generation += 1;
    this.#pending = null;
    this.#url = url;
    this.items = [];
    this.index = 0;
    this.sourceName = '';
    this.sourceLogo = '';
    this.status = url ? 'loading' : 'idle';
    this.#fetching = false;
    this.#restartTimer();
    if (url) this.fetch();
  }

  setInterval(seconds) {
    if (seconds === this.#interval) return;
    this.#interval = seconds;
    this.#restartTimer();
  }

  async fetch(generation = this.#generation, lap = false) {
    if (this.#fetching || this.#ended) return;
    this.#fetching = true;
    const url = this.#url;
    try {
      const answer = await this.#fetchFeed(url);
      if (generation !== this.#generation || this.#ended) return;
      const items = Array.isArray(answer?.items) ? answer.items : [];
      if (items.length > 0 && lap && this.items.length > 1) {
        this.#pending = answer;
      } else if (items.length > 0) {
        this.#pending = null;
        this.items = items;
        this.index = 0;
        this.sourceName = answer.sourceName ?? '';
        this.sourceLogo = answer.sourceLogo ?? '';
        this.status = 'ready';
        this.#restartTimer();
      } else if (this.items.length === 0) {
        this.status = 'empty';
      }
    } catch {
      if (generation === this.#generation && !this.#ended && this.items.length === 0) this.status = 'error';
    } finally {
      if (generation === this.#generation) this.#fetching = false;
    }
  }

  #restartTimer() {
    clearInterval(this.#timer);
    this.#timer = null;
    if (this.#ended || this.items.length < 2) return;
    const generation = this.#generation;
    // Browsers run a longer delay at once; keep it within what a timer accepts.
    const ms = Math.min(Math.max(1, this.#interval) * 1000, 2147483647);
    this.#timer = setInterval(() => {
      if (this.#pending) {
        const answer = this.#pending;
        this.#pending = null;
        this.items = answer.items;
        this.index = 0;
        this.sourceName = answer.sourceName ?? '';
        this.sourceLogo = answer.sourceLogo ?? '';
        this.#restartTimer();
        return;
      }
      this.index = (this.index + 1) % this.items.length;
      if (this.index === this.items.length - 1) this.fetch(generation, true);
    }, ms);
  }

  end() {
    this.#ended = true;
    clearInterval(this.#timer);
    this.#timer = null;
  }
}

export const FONT_PERCENT = { extraSmall: 1.6, small: 3, medium: 4.4, large: 5.8, extraLarge: 7.4 };

export function fontPx(size, height) {
  return ((FONT_PERCENT[size] ?? FONT_PERCENT.medium) / 100) * height;
}
