// The WebAssembly engine and typed wrappers over its bindings. The engine owns
// store, index, search and every text function; this module only carries calls.
import wasmUrl from '../../engine/wasm/dist/veltori-engine.wasm?url';

import type { ConjugationRow, Headword, RawSegment, SearchHit, VeltoriEngine } from '../../engine/wasm/veltori-engine';

export type {
  CardFaces,
  ConjugationRow,
  Headword,
  RawSegment,
  ReviewDirection,
  SearchHit,
  StoreInfo,
  VeltoriEngine,
} from '../../engine/wasm/veltori-engine';

let started: Promise<VeltoriEngine> | null = null;
let ready: VeltoriEngine | null = null;

async function instantiate(wasmBinary?: ArrayBuffer | Uint8Array): Promise<VeltoriEngine> {
  const [{ default: create }, bytes] = await Promise.all([
    import('../../engine/wasm/dist/veltori-engine.mjs'),
    // Bytes fetched by hand: the host's scheme need not satisfy instantiateStreaming's MIME check.
    wasmBinary ??
      fetch(wasmUrl).then((response) => {
        if (!response.ok) throw new Error(`${wasmUrl}: HTTP ${response.status}`);
        return response.arrayBuffer();
      }),
  ]);
  ready = (await create({ wasmBinary: bytes })) as VeltoriEngine;
  return ready;
}

/** Starts the engine once; later calls share the same instance. */
export function startEngine(wasmBinary?: ArrayBuffer | Uint8Array): Promise<VeltoriEngine> {
  if (!started) {
    started = instantiate(wasmBinary);
    started.catch(() => {
      started = null;
    });
  }
  return started;
}

/** The engine once started, else null. */
export function engineOrNull(): VeltoriEngine | null {
  return ready;
}

// Views exist only after a successful load, so the engine is there when they call.
function engine(): VeltoriEngine {
  if (!ready) throw new Error('engine not started');
  return ready;
}

export function search(query: string): SearchHit[] {
  if (!ready) return [];
  const { idx, score } = ready.search(query);
  const hits: SearchHit[] = new Array(idx.length);
  for (let n = 0; n < idx.length; n++) hits[n] = { idx: idx[n], score: score[n] };
  return hits;
}

/** The word of the day for the local calendar date of `now`. */
export function wordOfTheDay(now: Date = new Date()): SearchHit | null {
  return ready ? ready.wordOfTheDay(now.getFullYear(), now.getMonth() + 1, now.getDate()) : null;
}

export const toHiragana = (text: string): string => engine().toHiragana(text);
/** The engine's gloss line: the first sense's Chinese glosses, else its English ones. */
export const glossLineOf = (senses: readonly { c: readonly (string | null)[]; e: readonly string[] }[]): string =>
  engine().glossLineOf(senses);
/** The engine's kanji rule: the distinct kanji of a text, first appearance first. */
export const kanjiIn = (text: string): string[] => engine().kanjiIn(text);
/** The engine's white-space set, trimmed from both ends. */
export const trimWhiteSpace = (text: string): string => engine().trimWhiteSpace(text);
export const toHalfWidth = (text: string): string => engine().toHalfWidth(text);
export const toRomaji = (text: string): string => engine().toRomaji(text);
export const foldLongVowels = (text: string): string => engine().foldLongVowels(text);
export const normalizeQuery = (text: string): string => engine().normalizeQuery(text);
export const deinflect = (text: string): string[] => engine().deinflect(text);
export const isConjugable = (pos: string): boolean => engine().isConjugable(pos);
export const conjugate = (word: string, pos: string): ConjugationRow[] => engine().conjugate(word, pos);
export const segment = (text: string): RawSegment[] => engine().segment(text);
export const buildAnkiCsv = (indexes: number[]): string => engine().buildAnkiCsv(indexes);
/** The engine's headword rule; a query equal to a written form makes that form the headword. */
export const headwordOf = (idx: number, query = ''): Headword =>
  engine().headword(idx, query) ?? { word: '', others: [] };
