// The records of the two data files, as the engine hands them over.

export interface Sense {
  p: string[];
  c: (string | null)[];
  e: string[];
  m: string[];
}

export interface ExampleSentence {
  j: string;
  z: string;
  s: string;
  /** Kana reading of the sentence, when the data has one. */
  r?: string;
}

export interface DictionaryEntry {
  i: number;
  k: string[];
  r: string[];
  s: Sense[];
  w: number;
  t?: string;
  x?: ExampleSentence[];
}

export interface KanjiRecord {
  c: string;
  on: string[];
  kun: string[];
  m: string[];
  s: number;
  rad: number;
  g?: number;
  j?: number;
  f?: number;
  /** Simplified Chinese form of the character. */
  zh?: string;
  /** Pinyin readings. */
  py?: string[];
  /** Chinese meanings. */
  zm?: string[];
}
