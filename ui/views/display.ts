// Pure display helpers shared by the result line, the entry detail and the frame.
import { glossLineOf, kanjiIn, toHiragana, toRomaji } from '../engine/engine';
import type { DictionaryEntry } from '../dictionary/records';
import { POS_LABELS, tagLabel } from './labels';

export const GLOSS_SEP = '；';

const joinGloss = (items: (string | null)[], sep: string): string => items.map((g) => g ?? '').join(sep);

/** The line a result shows: the engine's gloss-line rule. */
export const primaryGloss = (entry: DictionaryEntry): string => glossLineOf(entry.s);

export function romajiOf(reading: string): string {
  return toRomaji(toHiragana(reading));
}

/** The plain-text summary the detail view copies, led by the headword shown. */
export function buildCopyText(entry: DictionaryEntry, word: string): string {
  let first = word;
  if (entry.r.length > 0) first += `\u3000${entry.r.join('・')}`;
  const lines = [first];
  entry.s.forEach((sense, n) => {
    const zh = joinGloss(sense.c, GLOSS_SEP);
    let line = `${n + 1}. ${zh !== '' ? zh : sense.e.join('; ')}`;
    if (sense.p.length > 0) line += `\u3000[${sense.p.map((p) => tagLabel(p, POS_LABELS)).join(', ')}]`;
    lines.push(line);
  });
  return lines.join('\n');
}

const KANA = /[\u3041-\u309f\u30a0-\u30ff\uff66-\uff9f]/;

/** Hiragana, katakana (long-vowel mark included) and half-width katakana. */
export const isKana = (ch: string): boolean => KANA.test(ch);

/** Queries with kana are Japanese; others (kanji, Chinese, Latin) keep the page's language. */
export function queryLang(text: string): 'ja' | undefined {
  return KANA.test(text) ? 'ja' : undefined;
}

export const KANJI_LIMIT = 8;

/** The distinct kanji of the written forms, first appearance first, at most 8. */
export function entryKanji(entry: DictionaryEntry): string[] {
  return kanjiIn(entry.k.join('\n')).slice(0, KANJI_LIMIT);
}

// Credits come from the data files' own attribution lines, so they stay true for the data shipped.
const PARENS = /\s*[（(][^）)]*[）)]/g;
const NAME = /[A-Za-z][\w./-]*[\w]/;

/** Short source names for the sidebar: the first Latin name of each attribution, e.g. "JMdict/EDICT · KANJIDIC2". */
export function sourceNames(...srcs: string[]): string {
  const names: string[] = [];
  for (const src of srcs) {
    for (const part of src.replace(PARENS, '').split(/[;；]/)) {
      const name = NAME.exec(part)?.[0];
      if (name && !names.includes(name)) names.push(name);
    }
  }
  return names.join(' · ');
}

/** The share-alike licences named in the attribution lines, e.g. "CC BY-SA 3.0". */
export function shareAlikeLicences(...srcs: string[]): string[] {
  const found: string[] = [];
  for (const src of srcs) {
    for (const match of src.matchAll(/CC BY-SA \d(?:\.\d)?/g)) {
      if (!found.includes(match[0])) found.push(match[0]);
    }
  }
  return found;
}
