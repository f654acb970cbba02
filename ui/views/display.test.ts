import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { DictionaryEntry, Sense } from '../dictionary/records';
import { startTestEngine } from '../test/fixture';
import { buildCopyText, entryKanji, queryLang, shareAlikeLicences, primaryGloss, sourceNames } from './display';
import { FIELD_LABELS, MISC_LABELS, POS_LABELS, TAG_LABELS, tagLabel } from './labels';

beforeAll(() => startTestEngine());

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

const sense = (s: Partial<Sense>): Sense => ({ p: [], c: [], e: [], m: [], ...s });
const entry = (e: Partial<DictionaryEntry>): DictionaryEntry => ({ i: 1, k: [], r: [], s: [], w: 36, ...e });

describe('primaryGloss', () => {
  it.each([
    ['Chinese first', [sense({ c: ['吃', '食'], e: ['eat'] })], '吃；食'],
    [
      'English when the first sense has no Chinese',
      [sense({ e: ['to eat', 'to live on'] }), sense({ c: ['吃'] })],
      'to eat; to live on',
    ],
    ['skips senses with neither', [sense({}), sense({ c: ['后'] })], '后'],
    ['a null gloss joins as empty text', [sense({ c: ['甲', null] })], '甲；'],
    ['nothing at all', [sense({})], ''],
  ])('primaryGloss: %s', (_, s, gloss) => expect(primaryGloss(entry({ s }))).toBe(gloss));
});

describe('buildCopyText', () => {
  it('matches the documented example', () => {
    const e = entry({ k: ['食べる'], r: ['たべる'], s: [sense({ p: ['v1', 'vt'], c: ['吃', '食'], e: ['to eat'] })] });
    expect(buildCopyText(e, '食べる')).toBe('食べる\u3000たべる\n1. 吃；食\u3000[一段动词, 他动词]');
  });

  it('repeats the reading of a kana word, falls back to English and keeps unknown codes', () => {
    const e = entry({
      r: ['とても', 'とっても'],
      s: [
        sense({ p: ['adv'], c: ['很'] }),
        sense({ p: ['prt', 'zzz'], c: [null], e: ['very', 'awfully'] }),
        sense({ e: ['x'] }),
      ],
    });
    expect(buildCopyText(e, 'とても')).toBe(
      'とても\u3000とても・とっても\n1. 很\u3000[副词]\n2. very; awfully\u3000[助词, zzz]\n3. x',
    );
  });
});

describe('queryLang', () => {
  it.each([
    ['たべる', 'ja'],
    ['食べました', 'ja'],
    ['ラーメン', 'ja'],
    ['寿司', undefined],
    ['跑步', undefined],
    ['taberu', undefined],
  ])('%s → %s', (text, lang) => expect(queryLang(text)).toBe(lang));
});

describe('entryKanji', () => {
  it.each([
    ['distinct ideographs in order of appearance', ['勉強', '強勉家'], ['勉', '強', '家']],
    ['kana, 々 and symbols never count', ['人々', 'お湯', '〒'], ['人', '湯']],
    ['kanji beyond U+FFFF count as one character', ['𠮟る', '叱る'], ['𠮟', '叱']],
    ['at most 8', ['一二三四五六七八九十'], ['一', '二', '三', '四', '五', '六', '七', '八']],
    ['compatibility ideographs count', ['\uF900'], ['\uF900']],
  ])('%s', (_, k, chars) => expect(entryKanji(entry({ k }))).toEqual(chars));
});

describe('tag labels', () => {
  it.each([
    ['v1', POS_LABELS, '一段动词'],
    ['pn', POS_LABELS, '代词'],
    ['prt', POS_LABELS, '助词'],
    ['unc', POS_LABELS, '未分类'],
    ['n-pref', POS_LABELS, '名词(作前缀)'],
    ['vr', POS_LABELS, 'ラ行变格(り)'],
    ['vs-c', POS_LABELS, 'す动词(古)'],
    ['fam', TAG_LABELS, '亲昵语'],
    ['chn', TAG_LABELS, '儿童用语'],
    ['sens', TAG_LABELS, '敏感用语'],
    ['tradem', TAG_LABELS, '商标'],
    ['io', TAG_LABELS, '不规则送假名'],
    ['ktb', TAG_LABELS, '关东方言'],
    ['m-sl', TAG_LABELS, '漫画俚语'],
    ['derog', TAG_LABELS, '贬义'],
    ['physics', TAG_LABELS, '物理'],
    ['Buddh', TAG_LABELS, '佛教'],
    ['Buddhism', TAG_LABELS, 'Buddhism'],
    ['UK', TAG_LABELS, 'UK'],
    ['usu. in compounds', TAG_LABELS, 'usu. in compounds'],
    ['toString', TAG_LABELS, 'toString'],
  ])('%s → %s', (code, table, label) => expect(tagLabel(code, table)).toBe(label));

  it('misc and field tables share no code', () => {
    expect(Object.keys(MISC_LABELS).filter((code) => code in FIELD_LABELS)).toEqual([]);
  });

  it('gives every code of the shipped word file a Chinese label', () => {
    const data = JSON.parse(readFileSync(join(repo, 'data', 'jmdict-lite.json'), 'utf8')) as {
      entries: DictionaryEntry[];
    };
    const pos = new Set<string>();
    const tags = new Set<string>();
    for (const e of data.entries) {
      for (const s of e.s) {
        s.p.forEach((p) => pos.add(p));
        s.m.forEach((m) => tags.add(m));
      }
    }
    expect(pos.size).toBeGreaterThan(0);
    const chinese = /[\u4e00-\u9fff]/;
    const missing = [
      ...[...pos].filter((p) => !chinese.test(tagLabel(p, POS_LABELS))).map((p) => `pos ${p}`),
      ...[...tags].filter((m) => !chinese.test(tagLabel(m, TAG_LABELS))).map((m) => `tag ${m}`),
    ];
    expect(missing).toEqual([]);
  });
});

describe('credits from the attribution lines', () => {
  it.each([
    [
      ['JMdict/EDICT (EDRDG, CC BY-SA 3.0)', 'KANJIDIC2 (EDRDG, CC BY-SA 3.0)'],
      'JMdict/EDICT · KANJIDIC2',
      ['CC BY-SA 3.0'],
    ],
    [
      ['JMdict (EDRDG) 中文化数据: jmdict-cn (CC BY-SA 4.0)', 'KANJIDIC2 (EDRDG, CC BY-SA 4.0)'],
      'JMdict · KANJIDIC2',
      ['CC BY-SA 4.0'],
    ],
    [
      [
        'JMdict/EDICT (EDRDG, CC BY-SA 3.0); 中文释义由 CC-CEDICT (CC BY-SA 4.0) 经英文对照自动生成, 部分经 Veltori 编辑校订; JLPT 级别: J. Waller (CC BY)',
        'KANJIDIC2 (EDRDG, CC BY-SA 3.0)',
      ],
      'JMdict/EDICT · CC-CEDICT · JLPT · KANJIDIC2',
      ['CC BY-SA 3.0', 'CC BY-SA 4.0'],
    ],
  ])('%j', (srcs, names, found) => {
    expect(sourceNames(...srcs)).toBe(names);
    expect(shareAlikeLicences(...srcs)).toEqual(found);
  });
});
