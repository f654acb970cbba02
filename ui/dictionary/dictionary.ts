// The one asynchronous dictionary interface views use, with two backends:
// the native engine in the desktop host (over the bridge) and the WebAssembly
// engine with the data files fetched (a plain browser).
import * as wasm from '../engine/engine';
import { hostBridge } from '../platform/platform';
import type { ConjugationRow, Headword, StoreInfo } from '../engine/engine';
import type { CardFaces, ReviewDirection } from '../study/cards';
import {
  cachedEntry,
  cachedIndex,
  cachedKanji,
  entryAt,
  indexOfEntryId,
  loadDictionary,
  publishStore,
  rememberEntry,
  rememberIndex,
  rememberKanji,
  type ProgressCallback,
} from './load';
import type { DictionaryEntry, KanjiRecord } from './records';

export interface SearchResult {
  idx: number;
  score: number;
  entry: DictionaryEntry;
  /** The engine's headword for the query the hit answers. */
  head: Headword;
}

/** One span of a text split into words, as the engine gives it; idx is null for text that is no word. */
export type SegmentToken = Omit<wasm.RawSegment, 'idx'> & { idx: number | null };

/** What a headword shows before the engine has answered. */
export const NO_HEADWORD: Headword = { word: '', others: [] };

// Headwords the native engine has given, by entry and query.
const heads = new Map<string, Headword>();
const headKey = (idx: number, query: string) => `${idx}\n${query}`;

export function cachedHeadword(idx: number, query: string): Headword | undefined {
  return heads.get(headKey(idx, query));
}

function rememberHeadword(idx: number, query: string, head: Headword): Headword {
  heads.set(headKey(idx, query), head);
  return head;
}

export interface Dictionary {
  readonly kind: 'native' | 'wasm';
  /** Resolves once store and index are ready; progress only while data is fetched. */
  load(onProgress?: ProgressCallback): Promise<StoreInfo>;
  /** Ranked hits, each with its entry. */
  search(query: string): Promise<SearchResult[]>;
  entries(idxs: number[]): Promise<(DictionaryEntry | null)[]>;
  kanji(chars: string[]): Promise<(KanjiRecord | null)[]>;
  /** Entry indexes of entry ids, -1 for an id the data lacks. */
  indexesOf(ids: number[]): Promise<number[]>;
  wordOfTheDay(now?: Date): Promise<SearchResult | null>;
  conjugate(word: string, pos: string): Promise<ConjugationRow[]>;
  cardFaces(idx: number, direction: ReviewDirection): Promise<CardFaces | null>;
  ankiCsv(idxs: number[]): Promise<string>;
  /** The engine's headword rule: a query equal to a written form makes that form the headword. */
  headword(idx: number, query: string): Promise<Headword>;
  /** The text split into dictionary words and the text between them, in order. */
  segment(text: string): Promise<SegmentToken[]>;
  /** Backends that hold the data in the page also answer at once. */
  readonly now?: {
    search(query: string): SearchResult[];
    wordOfTheDay(date?: Date): SearchResult | null;
    headword(idx: number, query: string): Headword;
  };
}

interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  /** Set by the desktop host's bridge, which holds the dictionary natively. */
  readonly dictionary?: boolean;
}

interface RawHit {
  idx: number;
  score: number;
  entry: DictionaryEntry;
  head: Headword;
}

const dateArgs = (now: Date) => ({ year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() });

export function nativeDictionary(host: Bridge): Dictionary {
  const call = <T>(command: string, args: Record<string, unknown> = {}) => host.invoke(command, args) as Promise<T>;
  const keep = (hit: RawHit, query: string): SearchResult => ({
    idx: hit.idx,
    score: hit.score,
    entry: rememberEntry(hit.idx, hit.entry),
    head: rememberHeadword(hit.idx, query, hit.head),
  });
  return {
    kind: 'native',
    async load() {
      performance.mark('veltori:loading');
      // The text functions (romaji, kana) stay in the WebAssembly engine, without data.
      const [info] = await Promise.all([call<StoreInfo>('dict_info'), wasm.startEngine()]);
      publishStore(info);
      performance.mark('veltori:indexed');
      return info;
    },
    async search(query) {
      return (await call<RawHit[]>('dict_search', { query })).map((hit) => keep(hit, query));
    },
    async entries(idxs) {
      const missing = idxs.filter((idx) => cachedEntry(idx) === undefined);
      if (missing.length > 0) {
        const got = await call<(DictionaryEntry | null)[]>('dict_entries', { idx: missing });
        got.forEach((entry, n) => entry && rememberEntry(missing[n], entry));
      }
      return idxs.map((idx) => cachedEntry(idx) ?? null);
    },
    async kanji(chars) {
      const missing = chars.filter((c) => cachedKanji(c) === undefined);
      if (missing.length > 0) {
        const got = await call<(KanjiRecord | null)[]>('dict_kanji', { chars: missing });
        got.forEach((record, n) => rememberKanji(missing[n], record));
      }
      return chars.map((c) => cachedKanji(c) ?? null);
    },
    async indexesOf(ids) {
      const missing = ids.filter((id) => cachedIndex(id) === undefined);
      if (missing.length > 0) {
        const got = await call<number[]>('dict_index_of', { ids: missing });
        got.forEach((idx, n) => rememberIndex(missing[n], idx));
      }
      return ids.map((id) => cachedIndex(id) ?? -1);
    },
    async wordOfTheDay(now = new Date()) {
      const hit = await call<RawHit | null>('dict_word_of_the_day', dateArgs(now));
      return hit ? keep(hit, '') : null;
    },
    conjugate: (word, pos) => call<ConjugationRow[]>('dict_conjugate', { word, pos }),
    cardFaces: (idx, direction) => call<CardFaces | null>('dict_card_faces', { idx: [idx], direction }),
    ankiCsv: (idxs) => call<string>('dict_anki_csv', { idx: idxs }),
    async headword(idx, query) {
      const known = cachedHeadword(idx, query);
      if (known) return known;
      const [head] = await call<(Headword | null)[]>('dict_headword', { idx: [idx], query });
      return head ? rememberHeadword(idx, query, head) : NO_HEADWORD;
    },
    segment: (text) => call<SegmentToken[]>('dict_segment', { text }),
  };
}

export function wasmDictionary(): Dictionary {
  const withEntry = (hit: wasm.SearchHit, query: string): SearchResult => ({
    idx: hit.idx,
    score: hit.score,
    entry: entryAt(hit.idx),
    head: wasm.headwordOf(hit.idx, query),
  });
  const now = <T>(make: () => T): Promise<T> => {
    try {
      return Promise.resolve(make());
    } catch (error) {
      return Promise.reject(error);
    }
  };
  const searchNow = (query: string) => wasm.search(query).map((hit) => withEntry(hit, query));
  const wordOfTheDayNow = (date = new Date()) => {
    const hit = wasm.wordOfTheDay(date);
    return hit ? withEntry(hit, '') : null;
  };
  return {
    kind: 'wasm',
    now: { search: searchNow, wordOfTheDay: wordOfTheDayNow, headword: wasm.headwordOf },
    async load(onProgress) {
      const store = await loadDictionary(onProgress);
      return { entries: store.entryCount, kanji: store.kanjiCount, ...store.meta };
    },
    search: (query) => now(() => searchNow(query)),
    entries: (idxs) => now(() => idxs.map((idx) => cachedEntry(idx) ?? null)),
    kanji: (chars) => now(() => chars.map((c) => cachedKanji(c) ?? null)),
    indexesOf: (ids) => now(() => ids.map(indexOfEntryId)),
    wordOfTheDay: (date) => now(() => wordOfTheDayNow(date)),
    conjugate: (word, pos) => now(() => wasm.conjugate(word, pos)),
    cardFaces: (idx, direction) => now(() => wasm.engineOrNull()?.cardFaces(idx, direction) ?? null),
    ankiCsv: (idxs) => now(() => wasm.buildAnkiCsv(idxs)),
    headword: (idx, query) => now(() => wasm.headwordOf(idx, query)),
    segment: (text) => now(() => wasm.segment(text).map((t) => ({ ...t, idx: t.idx >= 0 ? t.idx : null }))),
  };
}

let chosen: Dictionary | null = null;

/** The dictionary of this page: native inside the desktop host, else WebAssembly. */
export function dictionary(): Dictionary {
  if (!chosen) {
    const host = hostBridge();
    chosen = host?.dictionary ? nativeDictionary(host) : wasmDictionary();
  }
  return chosen;
}

/** Tests swap the backend. */
export function setDictionary(next: Dictionary | null): void {
  chosen = next;
}
