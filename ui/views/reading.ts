// What the reader draws over the engine's words: the reading over each kanji run,
// which readings the level setting hides, and the length limit.
import { toHiragana } from '../engine/engine';
import type { DictionaryEntry } from '../dictionary/records';
import { READER_LIMIT } from '../study/storage';
import { isKana } from './display';

/** A piece of a word as shown: kana as written, or a kanji run with its reading above. */
export interface RubyPart {
  text: string;
  ruby?: string;
}

interface Run {
  text: string;
  kana: boolean;
}

function runsOf(form: string): Run[] {
  const runs: Run[] = [];
  for (const ch of form) {
    const kana = isKana(ch);
    const last = runs[runs.length - 1];
    if (last && last.kana === kana) last.text += ch;
    else runs.push({ text: ch, kana });
  }
  return runs;
}

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The reading of each kanji run of a written form, by matching the kana runs around
// them against the reading (取り扱う, とりあつかう: 取=と, 扱=あつか); null when it does not fit.
function readingsOfRuns(runs: Run[], reading: string): string[] | null {
  const pattern = runs.map((r) => (r.kana ? escape(toHiragana(r.text)) : '(.+?)')).join('');
  const match = new RegExp(`^${pattern}$`).exec(toHiragana(reading));
  return match ? match.slice(1) : null;
}

/**
 * The word as written, split so each kanji run carries its reading. `form` is the
 * written form the word was found by (its dictionary form when deinflected); the
 * surface keeps that form's start, its ending may differ (食べちゃった of 食べる).
 * Words without kanji come back whole, without a reading. With `stemChanges` (来る: 来た
 * reads きた) a kanji run followed by a changed ending gets no reading rather than a wrong one.
 */
export function rubyParts(surface: string, form: string, readings: readonly string[], stemChanges = false): RubyPart[] {
  const runs = runsOf(form);
  if (runs.every((r) => r.kana) || readings.length === 0) return [{ text: surface }];
  let found: string[] | null = null;
  for (const reading of readings) {
    found = readingsOfRuns(runs, reading);
    if (found) break;
  }
  if (!found) {
    // The reading does not follow the kana of the form: it goes over the whole word when the
    // word is as written, else over nothing rather than over the wrong characters.
    return surface === form ? [{ text: surface, ruby: readings[0] }] : [{ text: surface }];
  }
  const parts: RubyPart[] = [];
  let at = 0;
  let group = 0;
  for (const [n, run] of runs.entries()) {
    const ruby = run.kana ? undefined : found[group++];
    if (!surface.startsWith(run.text, at)) break;
    const next = runs[n + 1];
    const changed =
      stemChanges &&
      (next === undefined
        ? surface.length > at + run.text.length
        : !surface.startsWith(next.text, at + run.text.length));
    parts.push(ruby === undefined || changed ? { text: run.text } : { text: run.text, ruby });
    at += run.text.length;
  }
  if (at < surface.length) parts.push({ text: surface.slice(at) });
  return parts;
}

/** Verbs whose kanji read differently once conjugated: 来る (来ない, 来た) and 為る (為た). */
export const stemChanges = (entry: DictionaryEntry): boolean =>
  entry.s.some((sense) => sense.p.some((p) => p === 'vk' || p === 'vs-i'));

/** The written form a word was found by: its dictionary form when deinflected. */
export const formOf = (token: { text: string; base: string }): string => token.base || token.text;

/** The reading that fits the form found, for the card: a kana form is its own reading. */
export function readingFor(entry: DictionaryEntry, form: string): string {
  const kana = toHiragana(form);
  return entry.r.find((r) => toHiragana(r) === kana) ?? entry.r[0] ?? '';
}

/** The level setting: 0 shows every reading, n hides those of words from N5 up to Nn. */
export const HIDE_OPTIONS: readonly { value: number; label: string }[] = [
  { value: 0, label: '全部显示' },
  { value: 5, label: '隐藏 N5' },
  { value: 4, label: '隐藏 N5–N4' },
  { value: 3, label: '隐藏 N5–N3' },
  { value: 2, label: '隐藏 N5–N2' },
  { value: 1, label: '隐藏 N5–N1' },
];

/** Whether a word of this JLPT level ("N4") has its reading hidden; words without a level never do. */
export function readingHidden(level: string | undefined, hide: number): boolean {
  const n = level && /^N[1-5]$/.test(level) ? Number(level[1]) : 0;
  return hide > 0 && n >= hide;
}

/** Characters as the user counts them: a character outside the BMP is one. */
export function characterCount(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

export function tooLongMessage(count: number): string {
  return `文本过长：阅读最多 ${READER_LIMIT.toLocaleString('en-US')} 字，当前 ${count.toLocaleString('en-US')} 字。请删减或分段粘贴。`;
}
