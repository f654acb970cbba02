import { render } from 'preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { KanjiRecord } from '../dictionary/records';
import { startTestEngine } from '../test/fixture';
import { KanjiCard, RADICALS, gradeLabel, radicalChar } from './KanjiCard';

beforeAll(() => startTestEngine());

describe('labels', () => {
  it.each([
    [undefined, ''],
    [0, ''],
    [1, '1 年级'],
    [6, '6 年级'],
    [7, ''],
    [8, '中学'],
    [9, '表外'],
    [10, '表外'],
    [11, '人名用'],
    [12, '人名用'],
    [13, ''],
  ])('grade %s → %j', (grade, label) => expect(gradeLabel(grade)).toBe(label));

  it.each([
    [1, '一'],
    [9, '人'],
    [85, '水'],
    [140, '艸'],
    [214, '龠'],
    [0, '#0'],
    [215, '#215'],
  ])('radical %i → %s', (n, ch) => expect(radicalChar(n)).toBe(ch));

  it('has 214 radicals, each a unified ideograph', () => {
    expect(RADICALS).toHaveLength(214);
    expect(RADICALS.every((r) => /^[\u4e00-\u9fff]$/.test(r))).toBe(true);
  });
});

function draw(k: KanjiRecord, full = false, onClick?: () => void) {
  const host = document.createElement('div');
  render(<KanjiCard k={k} full={full} onClick={onClick} />, host);
  return host.firstElementChild as HTMLElement;
}

const base: KanjiRecord = { c: '京', on: ['キョウ'], kun: ['みやこ'], m: ['capital'], s: 8, rad: 8, g: 2, j: 3 };
const texts = (card: HTMLElement, sel: string) => [...card.querySelectorAll(sel)].map((n) => n.textContent);

describe('KanjiCard', () => {
  it("shows strokes, radical, grade and the old level as today's", () => {
    const card = draw(base);
    expect(texts(card, '.kc-meta > span')).toEqual(['8 画', '部首 亠', '2 年级', 'JLPT N4']);
    expect(card.className).toBe('kanji-card');
    expect(texts(card, '.kc-key')).toEqual(['音', '训', '义']);
    expect(texts(card, '.kc-mean')).toEqual(['capital']);
    expect(card.querySelector('.kc-zh')).toBeNull();
  });

  it('leaves out what the record lacks', () => {
    const card = draw({ c: '跑', on: [], kun: [], m: [], s: 12, rad: 157 }, true);
    expect(texts(card, '.kc-meta > span')).toEqual(['12 画', '部首 足']);
    expect(texts(card, '.kc-key')).toEqual(['义']);
    expect(texts(card, '.kc-mean')).toEqual(['']);
  });

  it('folds katakana kun readings to hiragana with romaji, each reading once', () => {
    const card = draw({ ...base, on: ['セイ', 'ショウ', 'セイ'], kun: ['センチ', 'なめる', 'なめる', 'せんち'] });
    expect(texts(card, '.kc-on')).toEqual(['セイ', 'ショウ']);
    expect(texts(card, '.kc-kun')).toEqual(['せんちsenchi', 'なめるnameru']);
    expect(texts(card, '.kc-kun i')).toEqual(['senchi', 'nameru']);
  });

  it('shows the simplified form, pinyin and Chinese meanings when the record has them', () => {
    const card = draw({ ...base, c: '讀', zh: '读', py: ['dú', 'dòu'], zm: ['读', '阅读'], m: ['read'] });
    expect(card.querySelector('.kc-char')?.getAttribute('lang')).toBe('ja');
    expect(texts(card, '.kc-simp')).toEqual(['简 读']);
    expect(texts(card, '.kc-py')).toEqual(['dú, dòu']);
    expect(texts(card, '.kc-mean-zh')).toEqual(['读；阅读']);
    expect(texts(card, '.kc-mean-en')).toEqual(['read']);
    expect(card.querySelector('.kc-mean-zh')?.getAttribute('lang')).toBe('zh-CN');
    // The same form in both scripts is not repeated.
    const same = draw({ ...base, zh: '京', py: ['jīng'] });
    expect(same.querySelector('.kc-simp')).toBeNull();
    expect(texts(same, '.kc-py')).toEqual(['jīng']);
  });

  it('is clickable as a whole only with an action; the full form lists meanings', () => {
    const onClick = vi.fn();
    const card = draw({ ...base, m: ['capital', 'city'] }, false, onClick);
    expect(card.className).toBe('kanji-card clickable');
    (card.querySelector('.kc-on') as HTMLElement).click();
    expect(onClick).toHaveBeenCalledOnce();
    const full = draw({ ...base, m: ['capital', 'city'] }, true);
    expect(full.className).toBe('kanji-card full');
    expect(texts(full, '.kc-mean')).toEqual(['capital; city']);
  });
});
