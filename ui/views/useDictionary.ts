// Hooks over the asynchronous dictionary. Each answers from what is already at
// hand at once, asks the backend otherwise, and drops answers that arrive after
// their question has changed.
import { useEffect, useMemo, useState } from 'preact/hooks';
import {
  NO_HEADWORD,
  cachedHeadword,
  dictionary,
  type SearchResult,
  type SegmentToken,
} from '../dictionary/dictionary';
import { cachedEntry, cachedIndex, cachedKanji, type ProgressCallback } from '../dictionary/load';
import type { KanjiRecord } from '../dictionary/records';
import { conjugate, type ConjugationRow, type Headword } from '../engine/engine';
import { cardFaces, type CardFaces, type ReviewDirection } from '../study/cards';
import { trimSpace } from '../study/holders';

export interface Progress {
  pct: number;
  label: string;
}

/** How long the desktop host's native load may take before the loading screen shows. */
export const QUIET_LOAD_MS = 150;

export type LoadFn = (onProgress: ProgressCallback) => Promise<unknown>;
export const loadThroughDictionary: LoadFn = (onProgress) => dictionary().load(onProgress);

/**
 * Runs the dictionary load once. `progress` is present while it runs; with the
 * native backend it stays hidden (quiet) for its first moments, since it is
 * usually done by then.
 */
export function useDictionaryLoad(load: LoadFn): {
  progress: Progress | null;
  quiet: boolean;
  loadError: string | null;
} {
  const [progress, setProgress] = useState<Progress | null>({ pct: 0, label: '准备中' });
  const [quiet, setQuiet] = useState(() => load === loadThroughDictionary && dictionary().kind === 'native');
  const [loadError, setLoadError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    const timer = quiet ? setTimeout(() => live && setQuiet(false), QUIET_LOAD_MS) : undefined;
    // Chunks arrive far more often than frames: render the latest once per frame.
    let latest: Progress | null = null;
    let frameQueued = false;
    load((pct, label) => {
      latest = { pct, label };
      if (frameQueued) return;
      frameQueued = true;
      requestAnimationFrame(() => {
        frameQueued = false;
        if (live && latest) setProgress(latest);
      });
    }).then(
      () => {
        if (!live) return;
        latest = null;
        setProgress(null);
      },
      (error: unknown) => {
        if (!live) return;
        latest = null;
        setLoadError(error instanceof Error ? error.message : String(error));
        setProgress(null);
        setQuiet(false);
      },
    );
    return () => {
      live = false;
      clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `quiet` only picks the first timer; re-running would load twice
  }, [load]);
  return { progress, quiet, loadError };
}

/** Runs `ask` whenever `key` changes; answers that arrive after a newer key are dropped. */
function useAnswer<T>(key: string, initial: () => T, ask: () => Promise<T> | null, fallback: T): T {
  const [state, setState] = useState<{ key: string; value: T }>(() => ({ key, value: initial() }));
  useEffect(() => {
    const known = initial();
    const pending = ask();
    if (!pending) {
      setState({ key, value: known });
      return;
    }
    let live = true;
    pending.then(
      (value) => live && setState({ key, value }),
      () => live && setState({ key, value: fallback }),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `key` stands for the question; the callbacks are new each render
  }, [key]);
  return state.value;
}

/**
 * Ranked hits for the (debounced) query; none for a blank one. While a reply
 * is on its way the previous hits stay; a reply to an older query is dropped.
 */
export function useSearch(query: string): SearchResult[] {
  const blank = trimSpace(query) === '';
  const at = dictionary().now;
  const direct = useMemo(() => (at && !blank ? at.search(query) : null), [at, query, blank]);
  const [hits, setHits] = useState<SearchResult[]>([]);
  useEffect(() => {
    if (at || blank) return;
    let live = true;
    dictionary()
      .search(query)
      .then(
        (found) => live && setHits(found),
        () => live && setHits([]),
      );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only the query asks again; with `at` the synchronous answer wins
  }, [query]);
  return blank ? [] : (direct ?? hits);
}

/** One pick per mount. */
export function useWordOfTheDay(): SearchResult | null {
  const [pick, setPick] = useState<SearchResult | null>(() => dictionary().now?.wordOfTheDay() ?? null);
  useEffect(() => {
    if (dictionary().now) return;
    let live = true;
    dictionary()
      .wordOfTheDay()
      .then(
        (hit) => live && setPick(hit),
        () => undefined,
      );
    return () => {
      live = false;
    };
  }, []);
  return pick;
}

/** The kanji records of the characters that have one, in order; absent ones are skipped. */
export function useKanjiList(chars: string[]): KanjiRecord[] {
  const known = () => chars.flatMap((c) => cachedKanji(c) ?? []);
  const missing = () => chars.some((c) => cachedKanji(c) === undefined);
  return useAnswer(
    chars.join('\u0000'),
    known,
    () =>
      missing()
        ? dictionary()
            .kanji(chars)
            .then((list) => list.flatMap((r) => r ?? []))
        : null,
    [],
  );
}

/** One character's kanji record: undefined while it is being fetched, null when the data lacks it. */
export function useKanji(character: string | null): KanjiRecord | null | undefined {
  return useAnswer<KanjiRecord | null | undefined>(
    character ?? '',
    () => (character ? cachedKanji(character) : null),
    () =>
      character && cachedKanji(character) === undefined
        ? dictionary()
            .kanji([character])
            .then((l) => l[0])
        : null,
    null,
  );
}

// The WebAssembly backend answers at once; drawing its answer in the same frame
// keeps the browser build as it was.
const answersAtOnce = () => dictionary().now !== undefined;

export function useConjugation(word: string, pos: string, conjugable: boolean): ConjugationRow[] {
  const wanted = conjugable && word !== '';
  return useAnswer(
    `${word}\u0000${pos}\u0000${wanted}`,
    () => (wanted && answersAtOnce() ? conjugate(word, pos) : []),
    () => (wanted && !answersAtOnce() ? dictionary().conjugate(word, pos) : null),
    [],
  );
}

/** Entry indexes of the favorite ids whose entries are at hand, in list order. */
export function useFavoriteIndexes(ids: number[]): number[] {
  const known = () =>
    ids.flatMap((id) => {
      const idx = cachedIndex(id);
      return idx !== undefined && idx >= 0 && cachedEntry(idx) ? [idx] : [];
    });
  const complete = () =>
    ids.every((id) => {
      const idx = cachedIndex(id);
      return idx !== undefined && (idx < 0 || cachedEntry(idx) !== undefined);
    });
  return useAnswer(
    ids.join(','),
    known,
    () =>
      complete()
        ? null
        : dictionary()
            .indexesOf(ids)
            .then(async (idxs) => {
              const found = idxs.filter((idx) => idx >= 0);
              await dictionary().entries(found);
              return known();
            }),
    [],
  );
}

const NO_FACES: CardFaces = { front: '', back: { reading: '', gloss: '', eng: '', ex: null } };

export function useCardFaces(idx: number, direction: ReviewDirection): CardFaces {
  return useAnswer(
    `${idx}\u0000${direction}`,
    () => (answersAtOnce() ? cardFaces(idx, direction) : NO_FACES),
    () =>
      idx >= 0 && !answersAtOnce()
        ? dictionary()
            .cardFaces(idx, direction)
            .then((f) => f ?? NO_FACES)
        : null,
    NO_FACES,
  );
}

/**
 * The engine's headword of an entry for a query: at once where the page holds the data or a
 * search already brought it, else asked of the backend (blank until it answers).
 */
export function useHeadword(idx: number, query = ''): Headword {
  const at = dictionary().now;
  const answered = useAnswer<Headword>(
    `${idx}\n${query}`,
    () => cachedHeadword(idx, query) ?? NO_HEADWORD,
    () => (at || cachedHeadword(idx, query) ? null : dictionary().headword(idx, query)),
    NO_HEADWORD,
  );
  return at ? at.headword(idx, query) : (cachedHeadword(idx, query) ?? answered);
}

export interface Segmented {
  /** The text the tokens are of. */
  text: string;
  tokens: SegmentToken[];
  /** The backend failed; the text shows without words. */
  failed: boolean;
}

/**
 * The (debounced) text split into words, with the entries of every word and its
 * alternatives at hand. The previous split stays while a new one is on its way;
 * a reply for an older text is dropped.
 */
export function useSegments(text: string): Segmented | null {
  const [state, setState] = useState<Segmented | null>(null);
  useEffect(() => {
    if (text === '') {
      setState({ text, tokens: [], failed: false });
      return;
    }
    let live = true;
    const started = performance.now();
    dictionary()
      .segment(text)
      .then(async (tokens) => {
        performance.measure('veltori:segment', { start: started, end: performance.now() });
        const idxs = new Set<number>();
        for (const t of tokens) {
          if (t.idx === null) continue;
          idxs.add(t.idx);
          for (const alt of t.alternatives) idxs.add(alt);
        }
        await dictionary().entries([...idxs]);
        return tokens;
      })
      .then(
        (tokens) => live && setState({ text, tokens, failed: false }),
        () => live && setState({ text, tokens: [], failed: true }),
      );
    return () => {
      live = false;
    };
  }, [text]);
  return state;
}
