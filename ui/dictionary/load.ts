// Loading both data files with progress into the engine, and the store accessors.
// The engine parses and indexes; records are parsed here one at a time, on demand,
// and cached so every view shares one object per record.
import { startEngine, type VeltoriEngine } from '../engine/engine';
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
let entryCache: (DictionaryEntry | undefined)[] = [];
let loadedEngine: VeltoriEngine | null = null;

function stage(engine: VeltoriEngine, kind: 0 | 1, body: Body): void {
  const address = engine.stagingBuffer(kind, body.length);
  // Read HEAPU8 after reserving: memory growth replaces the view.
  joinChunks(body, engine.HEAPU8, address);
}

function makeStore(engine: VeltoriEngine): DictionaryStore {
  const info = engine.storeInfo();
  if (!info) throw new Error('no dictionary loaded');
  const kanjis = new Map<string, KanjiRecord | null>();
  return {
    entryCount: info.entries,
    kanjiCount: info.kanji,
    meta: { src: info.src, updated: info.updated, kanjiSrc: info.kanjiSrc },
    kanji(character: string): KanjiRecord | null {
      let record = kanjis.get(character);
      if (record === undefined) {
        const json = engine.kanjiJson(character);
        record = json ? (JSON.parse(json) as KanjiRecord) : null;
        kanjis.set(character, record);
      }
      return record;
    },
  };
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
  const next = makeStore(engine);
  store = next;
  loadedEngine = engine;
  entryCache = new Array(next.entryCount);
  performance.mark('veltori:indexed');
  return next;
}

/** The current store, or null before the first successful load. */
export function currentStore(): DictionaryStore | null {
  return store;
}

/** The entry at an index the store produced; one shared object per record. */
export function entryAt(idx: number): DictionaryEntry {
  let entry = entryCache[idx];
  if (!entry) {
    entry = JSON.parse(loadedEngine!.entryJson(idx)) as DictionaryEntry;
    entryCache[idx] = entry;
  }
  return entry;
}

/** The entry index of an entry id, or -1. */
export function indexOfEntryId(id: number): number {
  return store && loadedEngine ? loadedEngine.indexOfEntryId(id) : -1;
}
