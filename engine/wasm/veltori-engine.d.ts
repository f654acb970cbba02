// The types of what bindings.cpp exports, for TypeScript callers of dist/veltori-engine.mjs.
// Kept beside the bindings (this emscripten cannot generate them): a change there changes this.

export interface SearchHit {
  idx: number;
  score: number;
}

export interface ConjugationRow {
  name: string;
  forms: string[];
}

/** The form an entry is shown by, and its written forms not shown as the headword. */
export interface Headword {
  word: string;
  others: string[];
}

export interface StoreInfo {
  entries: number;
  kanji: number;
  src: string;
  updated: string;
  kanjiSrc: string;
}

/** A span of text as the engine split it: a dictionary word (idx >= 0) or text that is none (idx -1). */
export interface RawSegment {
  text: string;
  /** Span in the input, in UTF-16 code units. */
  begin: number;
  end: number;
  idx: number;
  alternatives: number[];
  /** The dictionary form when the text was deinflected, else empty. */
  base: string;
  /** What the endings meant, from the dictionary form outwards. */
  inflection: string[];
}

export type ReviewDirection = 'jc' | 'cj';

/** The two faces of a flashcard; `ex` is the example sentence the back shows, if any. */
export interface CardFaces {
  front: string;
  back: { reading: string; gloss: string; eng: string; ex: { j: string; z: string; s: string } | null };
}

export interface VeltoriEngine {
  HEAPU8: Uint8Array;
  /** Address of `size` bytes reserved for file `kind` (0 words, 1 kanji). */
  stagingBuffer(kind: 0 | 1, size: number): number;
  /** Builds store and index from the staged files: "" or the error message. */
  loadStaged(): string;
  search(query: string): { idx: Int32Array; score: Float64Array };
  /** The record as the data file has it; "" out of range. */
  entryJson(idx: number): string;
  kanjiJson(character: string): string;
  indexOfEntryId(id: number): number;
  wordOfTheDay(year: number, month: number, day: number): SearchHit | null;
  storeInfo(): StoreInfo | null;
  toHiragana(text: string): string;
  toHalfWidth(text: string): string;
  toRomaji(text: string): string;
  foldLongVowels(text: string): string;
  normalizeQuery(text: string): string;
  deinflect(text: string): string[];
  isConjugable(pos: string): boolean;
  conjugate(word: string, pos: string): ConjugationRow[];
  segment(text: string): RawSegment[];
  cardFaces(idx: number, direction: ReviewDirection): CardFaces | null;
  buildAnkiCsv(indexes: number[]): string;
  headword(idx: number, query: string): Headword | null;
  /** The first sense's gloss line: Chinese joined by "；", else English joined by "; "; "" for a bad index. */
  glossLine(idx: number): string;
  /** The same rule over senses the caller holds (`{c, e}` as stored). */
  glossLineOf(senses: readonly { c: readonly (string | null)[]; e: readonly string[] }[]): string;
  /** The distinct kanji of a text, first appearance first. */
  kanjiIn(text: string): string[];
  /** The text without the white space the whole program shares at either end. */
  trimWhiteSpace(text: string): string;
}

declare const createVeltoriEngine: (options: { wasmBinary: ArrayBuffer | Uint8Array }) => Promise<VeltoriEngine>;
export default createVeltoriEngine;
