import type { KanjiRecord } from '../dictionary/records';
import { toHiragana } from '../engine/engine';
import { romajiOf } from './display';

/** Radical n is the ideograph that Kangxi radical U+2F00 + n - 1 decomposes to. */
export const RADICALS: readonly string[] = Array.from({ length: 214 }, (_, n) =>
  String.fromCodePoint(0x2f00 + n).normalize('NFKC'),
);

export function radicalChar(rad: number): string {
  return Number.isInteger(rad) && rad >= 1 && rad <= 214 ? RADICALS[rad - 1] : `#${rad}`;
}

export function gradeLabel(grade?: number): string {
  if (!grade) return '';
  if (grade >= 1 && grade <= 6) return `${grade} 年级`;
  if (grade === 8) return '中学';
  if (grade === 9 || grade === 10) return '表外';
  if (grade === 11 || grade === 12) return '人名用';
  return '';
}

/** The old four-level test: level 3 and 4 are today's N4 and N5. */
export const JLPT_LEVEL_LABELS: Readonly<Record<number, string>> = { 1: 'N1', 2: 'N2', 3: 'N4', 4: 'N5' };

interface Props {
  k: KanjiRecord;
  full?: boolean;
  onClick?: () => void;
}

const unique = (items: string[]): string[] => [...new Set(items)];

export function KanjiCard({ k, full = false, onClick }: Props) {
  const grade = gradeLabel(k.g);
  const level = k.j !== undefined ? JLPT_LEVEL_LABELS[k.j] : undefined;
  const cls = `kanji-card${full ? ' full' : ''}${onClick ? ' clickable' : ''}`;
  const on = unique(k.on);
  // Readings that differ only in script or repeat in the data are shown once.
  const kun = unique(k.kun.map((r) => toHiragana(r)));
  const zhMeanings = (k.zm ?? []).filter((m) => m !== '');
  const simplified = k.zh && k.zh !== k.c ? k.zh : '';
  const pinyin = (k.py ?? []).join(', ');
  const hasMeaning = zhMeanings.length > 0 || k.m.length > 0;
  const action = onClick
    ? {
        role: 'button' as const,
        tabIndex: 0,
        onClick,
        onKeyDown: (e: KeyboardEvent) => {
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            onClick();
          }
        },
      }
    : {};
  return (
    <div class={cls} {...action}>
      <div class="kc-head">
        <div class="kc-char" lang="ja">
          {k.c}
        </div>
        {(simplified || pinyin) && (
          <div class="kc-zh">
            {simplified && (
              <span class="kc-simp" lang="zh-CN">
                简 {simplified}
              </span>
            )}
            {pinyin && <span class="kc-py">{pinyin}</span>}
          </div>
        )}
      </div>
      <div class="kc-meta">
        <span class="kc-stroke">{k.s} 画</span>
        <span class="kc-rad">部首 {radicalChar(k.rad)}</span>
        {grade && <span class="kc-grade">{grade}</span>}
        {level && <span class="badge jlpt">JLPT {level}</span>}
      </div>
      {on.length > 0 && (
        <div class="kc-line">
          <span class="kc-key">音</span>
          {on.map((reading) => (
            <span class="kc-on" key={reading} lang="ja">
              {reading}
            </span>
          ))}
        </div>
      )}
      {kun.length > 0 && (
        <div class="kc-line">
          <span class="kc-key">训</span>
          {kun.map((hira) => (
            <span class="kc-kun" key={hira}>
              <span lang="ja">{hira}</span>
              <i>{romajiOf(hira)}</i>
            </span>
          ))}
        </div>
      )}
      {(full || hasMeaning) && (
        <div class="kc-line">
          <span class="kc-key">义</span>
          <span class="kc-mean">
            {zhMeanings.length > 0 && (
              <span class="kc-mean-zh" lang="zh-CN">
                {zhMeanings.join('；')}
              </span>
            )}
            {zhMeanings.length > 0 && k.m.length > 0 && ' '}
            {k.m.length > 0 && (
              <span class="kc-mean-en" lang="en">
                {k.m.join('; ')}
              </span>
            )}
          </span>
        </div>
      )}
    </div>
  );
}
