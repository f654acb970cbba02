import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { FAVS_KEY, HISTORY_KEY, SRS_KEY, THEME_KEY } from './storage';
import { FavoritesHolder, HistoryHolder, ThemeHolder, trimSpace } from './holders';
import { startTestEngine } from '../test/fixture';

beforeAll(() => startTestEngine());

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

describe('HistoryHolder', () => {
  it('trims, moves repeats to the front and keeps 30', () => {
    const h = new HistoryHolder();
    h.push(' 寿司 ');
    expect(h.history).toEqual(['寿司']);
    h.push('\u3000taberu\n');
    h.push('寿司');
    expect(h.history).toEqual(['寿司', 'taberu']);
    for (let n = 0; n < 30; n++) h.push(`q${n}`);
    expect(h.history).toHaveLength(30);
    expect(h.history[0]).toBe('q29');
    expect(h.history).not.toContain('taberu');
    expect(stored(HISTORY_KEY)).toEqual(h.history);
  });

  it('ignores a blank push without writing', () => {
    const h = new HistoryHolder();
    const spy = vi.spyOn(Storage.prototype, 'setItem');
    h.push(' \u3000\t ');
    expect(h.history).toEqual([]);
    expect(spy).not.toHaveBeenCalled();
  });

  it('removes exactly, and writes even when nothing matched', () => {
    localStorage.setItem(HISTORY_KEY, '["a"," a"]');
    const h = new HistoryHolder();
    h.remove('a');
    expect(h.history).toEqual([' a']);
    const spy = vi.spyOn(Storage.prototype, 'setItem');
    h.remove('zzz');
    expect(spy).toHaveBeenCalledWith(HISTORY_KEY, '[" a"]');
  });
});

describe('FavoritesHolder', () => {
  it('toggles locally: new ids first, a second toggle removes every copy', async () => {
    localStorage.setItem(FAVS_KEY, '[5,7,5]');
    const f = new FavoritesHolder();
    f.toggle(9);
    expect(f.favs).toEqual([9, 5, 7, 5]);
    f.toggle(5);
    expect(f.favs).toEqual([9, 7]);
    expect(f.isFav(7)).toBe(true);
    expect(stored(FAVS_KEY)).toEqual([9, 7]);
  });

  it("takes the service's list when it answers, keeps the local one when it does not", async () => {
    const answers: (number[] | null)[] = [[1, 2, 3], null];
    const f = new FavoritesHolder(() => Promise.resolve(answers.shift() ?? null));
    f.toggle(4);
    expect(f.favs).toEqual([4]);
    await Promise.resolve();
    expect(f.favs).toEqual([1, 2, 3]);
    f.toggle(9);
    await Promise.resolve();
    expect(f.favs).toEqual([9, 1, 2, 3]);
  });

  it('keeps the local result when the request fails', async () => {
    const f = new FavoritesHolder(() => Promise.reject(new Error('offline')));
    f.toggle(4);
    await new Promise((r) => setTimeout(r));
    expect(f.favs).toEqual([4]);
  });

  it('adopts a list as given and clears without touching review records', () => {
    localStorage.setItem(SRS_KEY, '{"4":{"reps":1,"lapses":0,"dueAt":1}}');
    const f = new FavoritesHolder();
    f.adopt([3, 3, 1]);
    expect(f.favs).toEqual([3, 3, 1]);
    f.clear();
    expect(stored(FAVS_KEY)).toEqual([]);
    expect(stored(SRS_KEY)).toEqual({ 4: { reps: 1, lapses: 0, dueAt: 1 } });
  });

  it('tells listeners about every change', () => {
    const f = new FavoritesHolder();
    const listener = vi.fn();
    f.subscribe(listener);
    f.toggle(1);
    f.clear();
    expect(listener).toHaveBeenCalledTimes(2);
  });
});

describe('ThemeHolder', () => {
  function fakeMedia(dark: boolean) {
    const listeners = new Set<() => void>();
    const media = {
      matches: dark,
      addEventListener: (_: string, fn: () => void) => listeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
      flip(to: boolean) {
        media.matches = to;
        listeners.forEach((fn) => fn());
      },
      listeners,
    };
    vi.stubGlobal('matchMedia', () => media);
    return media;
  }

  it.each([
    [null, false, 'light'],
    [null, true, 'dark'],
    ['"dark"', false, 'dark'],
    ['"light"', true, 'light'],
    ['"sepia"', true, 'light'],
    ['garbage', true, 'dark'],
  ])('stored %s with a dark system %s paints %s', (value, dark, painted) => {
    if (value !== null) localStorage.setItem(THEME_KEY, value);
    fakeMedia(dark);
    const root = document.createElement('div');
    new ThemeHolder(root);
    expect(root.getAttribute('data-theme')).toBe(painted);
  });

  it('follows the system under auto and drops the old subscription on a change', () => {
    const media = fakeMedia(false);
    const root = document.createElement('div');
    const t = new ThemeHolder(root);
    media.flip(true);
    expect(root.getAttribute('data-theme')).toBe('dark');
    t.setTheme('light');
    expect(stored(THEME_KEY)).toBe('light');
    expect(media.listeners.size).toBe(1);
    media.flip(true);
    expect(root.getAttribute('data-theme')).toBe('light');
    t.dispose();
    expect(media.listeners.size).toBe(0);
  });
});

describe('trimSpace', () => {
  it.each([
    ['\u3000食\u3000', '食'],
    ['\uFEFF\u00A0a b\u2029', 'a b'],
    ['\u200B', '\u200B'],
  ])('%j → %j', (text, trimmed) => expect(trimSpace(text)).toBe(trimmed));
});
