// Loading both data files with progress into the engine, and the store accessors.
// The engine parses and indexes; records are parsed here one at a time, on demand,
// and cached so every view shares one object per record.
import { startEngine, type StoreInfo, type VeltoriEngine } from '../engine/engine';
import type { DictionaryEntry, KanjiRecord } from './records';

export const WORD_FILE = './data/jmdict-lite.json';
export const KANJI_FILE = './data/kanjidic2-lite.json';

export interface StoreMeta {
  src: string;
  updated: string;
  kanjiSrc: string;
}

export interface DictionaryStore {
  /** Number of entries; entry indexes run from 0 below it. */
  readonly entryCount: number;
  /** Number of distinct kanji characters. */
  readonly kanjiCount: number;
  readonly meta: StoreMeta;
  /** The kanji record of one character, or null. */
  kanji(character: string): KanjiRecord | null;
}

export type ChunkCallback = (received: number, total: number) => void;
export type ProgressCallback = (percent: number, label: string) => void;

interface Body {
  chunks: Uint8Array[];
  length: number;
}

async function fetchBody(path: string, onChunk?: ChunkCallback): Promise<Body> {
  const response = await fetch(path);
  if (response.status < 200 || response.status > 299) throw new Error(`${path}: HTTP ${response.status}`);
  const header = response.headers.get('content-length');
  const announced = header === null || header.trim() === '' ? NaN : Number(header);
  const total = Number.isFinite(announced) ? announced : 0;
  const reader = onChunk && response.body ? response.body.getReader() : null;
  if (!reader) {
    const whole = new Uint8Array(await response.arrayBuffer());
    return { chunks: [whole], length: whole.length };
  }
  const chunks: Uint8Array[] = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    onChunk!(received, total);
  }
  return { chunks, length: received };
}

function joinChunks(body: Body, into: Uint8Array, at = 0): void {
  let offset = at;
  for (const chunk of body.chunks) {
    into.set(chunk, offset);
    offset += chunk.length;
  }
}

/** Fetches a JSON resource, reporting (received, total) after each chunk. */
export async function fetchJsonWithProgress(path: string, onChunk?: ChunkCallback): Promise<unknown> {
  const body = await fetchBody(path, onChunk);
  const bytes = new Uint8Array(body.length);
  joinChunks(body, bytes);
  // TextDecoder drops a leading BOM and turns malformed bytes into U+FFFD.
  return JSON.parse(new TextDecoder('utf-8').decode(bytes));
}

let store: DictionaryStore | null = null;
// One shared object per record, whichever backend produced it.
let entryCache: (DictionaryEntry | undefined)[] = [];
const kanjiCache = new Map<string, KanjiRecord | null>();
const indexCache = new Map<number, number>();
// The WebAssembly engine holding the data, in a plain browser only.
let loadedEngine: VeltoriEngine | null = null;

function stage(engine: VeltoriEngine, kind: 0 | 1, body: Body): void {
  const address = engine.stagingBuffer(kind, body.length);
  // Read HEAPU8 after reserving: memory growth replaces the view.
  joinChunks(body, engine.HEAPU8, address);
}

function makeStore(info: StoreInfo): DictionaryStore {
  return {
    entryCount: info.entries,
    kanjiCount: info.kanji,
    meta: { src: info.src, updated: info.updated, kanjiSrc: info.kanjiSrc },
    kanji(character: string): KanjiRecord | null {
      let record = kanjiCache.get(character);
      if (record === undefined && loadedEngine) {
        const json = loadedEngine.kanjiJson(character);
        record = json ? (JSON.parse(json) as KanjiRecord) : null;
        kanjiCache.set(character, record);
      }
      return record ?? null;
    },
  };
}

/** Publishes a store whose records another backend hands over (see remember*). */
export function publishStore(info: StoreInfo): DictionaryStore {
  store = makeStore(info);
  entryCache = new Array(info.entries);
  return store;
}

/** Keeps a record fetched elsewhere; answers the object already kept, if any. */
export function rememberEntry(idx: number, entry: DictionaryEntry): DictionaryEntry {
  return (entryCache[idx] ??= entry);
}

export function cachedEntry(idx: number): DictionaryEntry | undefined {
  return entryCache[idx] ?? (loadedEngine && idx >= 0 && idx < entryCache.length ? entryAt(idx) : undefined);
}

export function rememberKanji(character: string, record: KanjiRecord | null): KanjiRecord | null {
  const known = kanjiCache.get(character);
  if (known !== undefined) return known;
  kanjiCache.set(character, record);
  return record;
}

/** The kanji record if known without asking a backend: undefined when not. */
export function cachedKanji(character: string): KanjiRecord | null | undefined {
  if (kanjiCache.has(character) || loadedEngine) return store?.kanji(character) ?? null;
  return undefined;
}

export function rememberIndex(id: number, idx: number): void {
  indexCache.set(id, idx);
}

export function cachedIndex(id: number): number | undefined {
  return loadedEngine ? indexOfEntryId(id) : indexCache.get(id);
}

/**
 * Loads both data files at once with progress and publishes store and index
 * together. The first failure fails the load; nothing is retried.
 */
export async function loadDictionary(onProgress?: ProgressCallback): Promise<DictionaryStore> {
  performance.mark('veltori:loading');
  const enginePromise = startEngine();
  const word = fetchBody(WORD_FILE, (received, total) =>
    onProgress?.(total !== 0 ? (received / total) * 90 : 0, '加载词条数据'),
  );
  const kanji = fetchBody(KANJI_FILE, (received, total) =>
    onProgress?.(total !== 0 ? 90 + (received / total) * 10 : 90, '加载汉字数据'),
  );
  const [wordBody, kanjiBody, engine] = await Promise.all([word, kanji, enginePromise]);
  performance.mark('veltori:downloaded');
  stage(engine, 0, wordBody);
  stage(engine, 1, kanjiBody);
  performance.mark('veltori:staged');
  const error = engine.loadStaged();
  if (error) throw new Error(error);
  const info = engine.storeInfo();
  if (!info) throw new Error('no dictionary loaded');
  loadedEngine = engine;
  kanjiCache.clear();
  indexCache.clear();
  const next = publishStore(info);
  performance.mark('veltori:indexed');
  return next;
}

/** The current store, or null before the first successful load. */
export function currentStore(): DictionaryStore | null {
  return store;
}

/**
 * The entry at an index the store produced; one shared object per record.
 * Over the host's bridge only records already fetched are at hand.
 */
export function entryAt(idx: number): DictionaryEntry {
  let entry = entryCache[idx];
  if (!entry) {
    if (!loadedEngine) throw new Error(`entry ${idx} not fetched`);
    entry = JSON.parse(loadedEngine.entryJson(idx)) as DictionaryEntry;
    entryCache[idx] = entry;
  }
  return entry;
}

/** The entry index of an entry id, or -1. */
export function indexOfEntryId(id: number): number {
  if (store && loadedEngine) return loadedEngine.indexOfEntryId(id);
  return indexCache.get(id) ?? -1;
}
