import { beforeAll, describe, expect, it } from 'vitest';
import type { DictionaryEntry, Sense } from '../dictionary/records';
import { startTestEngine } from '../test/fixture';
import { buildCopyText, entryKanji, headword, shareAlikeLicences, primaryGloss, sourceNames } from './display';
import { FIELD_LABELS, MISC_LABELS, POS_LABELS, TAG_LABELS, tagLabel } from './labels';

beforeAll(() => startTestEngine());

const sense = (s: Partial<Sense>): Sense => ({ p: [], c: [], e: [], m: [], ...s });
const entry = (e: Partial<DictionaryEntry>): DictionaryEntry => ({ i: 1, k: [], r: [], s: [], w: 36, ...e });

describe('headword and primaryGloss', () => {
  it.each([
    [entry({ k: ['食べる'], r: ['たべる'] }), '食べる'],
    [entry({ r: ['とても'] }), 'とても'],
    [entry({}), ''],
  ])('headword %#', (e, word) => expect(headword(e)).toBe(word));

  it.each([
    ['Chinese first', [sense({ c: ['吃', '食'], e: ['eat'] })], '吃；食'],
    ['English when the first sense has no Chinese', [sense({ e: ['to eat', 'to live on'] }), sense({ c: ['吃'] })], 'to eat；to live on'],
    ['skips senses with neither', [sense({}), sense({ c: ['后'] })], '后'],
    ['a null gloss joins as empty text', [sense({ c: ['甲', null] })], '甲；'],
    ['nothing at all', [sense({})], ''],
  ])('primaryGloss: %s', (_, s, gloss) => expect(primaryGloss(entry({ s }))).toBe(gloss));
});

describe('buildCopyText', () => {
  it('matches the documented example', () => {
    const e = entry({ k: ['食べる'], r: ['たべる'], s: [sense({ p: ['v1', 'vt'], c: ['吃', '食'], e: ['to eat'] })] });
    expect(buildCopyText(e)).toBe('食べる\u3000たべる\n1. 吃；食\u3000[一段动词, 他动词]');
  });

  it('repeats the reading of a kana word, falls back to English and keeps unknown codes', () => {
    const e = entry({
      r: ['とても', 'とっても'],
      s: [sense({ p: ['adv'], c: ['很'] }), sense({ p: ['prt', 'unc'], c: [null], e: ['very', 'awfully'] }), sense({ e: ['x'] })],
    });
    expect(buildCopyText(e)).toBe(
      'とても\u3000とても・とっても\n1. 很\u3000[副词]\n2. very; awfully\u3000[prt, unc]\n3. x',
    );
  });
});

describe('entryKanji', () => {
  it.each([
    ['distinct ideographs in order of appearance', ['勉強', '強勉家'], ['勉', '強', '家']],
    ['kana, 々 and symbols never count', ['人々', 'お湯', '〒'], ['人', '湯']],
    ['beyond U+FFFF never joins', ['𠮟る', '叱る'], ['叱']],
    ['at most 8', ['一二三四五六七八九十'], ['一', '二', '三', '四', '五', '六', '七', '八']],
    ['compatibility ideographs count', ['\uF900'], ['\uF900']],
  ])('%s', (_, k, chars) => expect(entryKanji(entry({ k }))).toEqual(chars));
});

describe('tag labels', () => {
  it.each([
    ['v1', POS_LABELS, '一段动词'],
    ['prt', POS_LABELS, 'prt'],
    ['unc', POS_LABELS, 'unc'],
    ['unc', TAG_LABELS, '未分类'],
    ['Buddhism', TAG_LABELS, '佛教'],
    ['Buddh', TAG_LABELS, 'Buddh'],
    ['psych', TAG_LABELS, 'psych'],
    ['eK', TAG_LABELS, '古写罕见'],
    ['ek', TAG_LABELS, '仅限古写'],
    ['UK', TAG_LABELS, 'UK'],
    ['usu. in compounds', TAG_LABELS, 'usu. in compounds'],
    ['toString', TAG_LABELS, 'toString'],
  ])('%s → %s', (code, table, label) => expect(tagLabel(code, table)).toBe(label));

  it('misc and field tables share no code', () => {
    expect(Object.keys(MISC_LABELS).filter((code) => code in FIELD_LABELS)).toEqual([]);
  });
});

describe('credits from the attribution lines', () => {
  it.each([
    [['JMdict/EDICT (EDRDG, CC BY-SA 3.0)', 'KANJIDIC2 (EDRDG, CC BY-SA 3.0)'], 'JMdict/EDICT · KANJIDIC2', ['CC BY-SA 3.0']],
    [
      ['JMdict (EDRDG) 中文化数据: jmdict-cn (CC BY-SA 4.0)', 'KANJIDIC2 (EDRDG, CC BY-SA 4.0)'],
      'JMdict · KANJIDIC2',
      ['CC BY-SA 4.0'],
    ],
    [
      ['JMdict/EDICT (EDRDG, CC BY-SA 3.0); 中文释义由 CC-CEDICT (CC BY-SA 4.0) 经英文对照自动生成, 部分经 Veltori 编辑校订; JLPT 级别: J. Waller (CC BY)', 'KANJIDIC2 (EDRDG, CC BY-SA 3.0)'],
      'JMdict/EDICT · CC-CEDICT · JLPT · KANJIDIC2',
      ['CC BY-SA 3.0', 'CC BY-SA 4.0'],
    ],
  ])('%j', (srcs, names, found) => {
    expect(sourceNames(...srcs)).toBe(names);
    expect(shareAlikeLicences(...srcs)).toEqual(found);
  });
});
