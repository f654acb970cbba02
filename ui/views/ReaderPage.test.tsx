// The reader: readings placed over the right characters, the level setting, the
// length limit, and replies for an older text dropped (over a stand-in bridge).
import { act } from 'preact/test-utils';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { nativeDictionary, setDictionary } from '../dictionary/dictionary';
import { rememberEntry } from '../dictionary/load';
import type { DictionaryEntry } from '../dictionary/records';
import { READER_LIMIT, READER_TEXT_KEY } from '../study/storage';
import { startTestEngine } from '../test/fixture';
import { advance, click, mount, type } from '../test/render';
import { ReaderPage } from './ReaderPage';
import { characterCount, readingHidden, rubyParts } from './reading';

beforeAll(() => startTestEngine());

describe('readings over the kanji', () => {
  it.each([
    ['a deinflected word keeps its ending bare', '食べちゃった', '食べる', ['たべる'], [['食', 'た'], ['べちゃった']]],
    [
      'kana between kanji split the reading',
      '取り扱う',
      '取り扱う',
      ['とりあつかう'],
      [['取', 'と'], ['り'], ['扱', 'あつか'], ['う']],
    ],
    ['a kanji compound reads whole', '日本語', '日本語', ['にほんご'], [['日本語', 'にほんご']]],
    ['the first reading that fits wins', '行った', '行く', ['ゆく', 'いく'], [['行', 'ゆ'], ['った']]],
    ['a katakana reading is matched and shown as hiragana', '見る', '見る', ['ミル'], [['見', 'み'], ['る']]],
    ['a word in kana has no reading', 'たべた', 'たべる', ['たべる'], [['たべた']]],
    [
      'a reading that does not fit goes over the whole word',
      '一ヶ月',
      '一ヶ月',
      ['いっかげつ'],
      [['一ヶ月', 'いっかげつ']],
    ],
    ['する and 来る read their kanji differently once conjugated', '為た', '為る', ['する'], [['為'], ['た']]],
  ])('%s', (_name, surface, form, readings, expected) => {
    const parts = rubyParts(surface, form, readings, form === '為る').map((p) =>
      p.ruby === undefined ? [p.text] : [p.text, p.ruby],
    );
    expect(parts).toEqual(expected);
  });

  it.each([
    [undefined, 4, false],
    ['N5', 0, false],
    ['N5', 4, true],
    ['N4', 4, true],
    ['N3', 4, false],
    ['N1', 1, true],
  ])('a %s word with readings hidden from N5 to N%i: hidden %s', (level, hide, hidden) => {
    expect(readingHidden(level, hide)).toBe(hidden);
  });

  it('counts a character outside the BMP once', () => {
    expect(characterCount('𠮷野家')).toBe(3);
  });
});

interface Pending {
  command: string;
  args: Record<string, unknown>;
  answer(value: unknown): Promise<void>;
}

function bridge() {
  const pending: Pending[] = [];
  const invoke = vi.fn(
    (command: string, args: Record<string, unknown> = {}) =>
      new Promise((resolve) => {
        pending.push({
          command,
          args,
          answer: (value) =>
            act(async () => {
              resolve(value);
              for (let n = 0; n < 5; n++) await Promise.resolve();
            }),
        });
      }),
  );
  const take = (command: string) => {
    const at = pending.findIndex((p) => p.command === command);
    if (at < 0) throw new Error(`no pending ${command}`);
    return pending.splice(at, 1)[0];
  };
  return { invoke, pending, take };
}

const entry = (i: number, word: string, reading: string, t?: string): DictionaryEntry => ({
  i,
  k: [word],
  r: [reading],
  s: [{ p: ['n'], c: [`${word}义`], e: [], m: [] }],
  w: 1,
  t,
});

const token = (text: string, begin: number, idx: number | null) => ({
  text,
  begin,
  end: begin + text.length,
  idx,
  alternatives: [],
  base: '',
  inflection: [],
});

describe('the reader over the bridge', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    setDictionary(null);
    document.body.innerHTML = '';
  });

  it('draws the newest text only, with readings, and keeps it', async () => {
    const host = bridge();
    setDictionary(nativeDictionary(host));
    rememberEntry(1, entry(10, '学生', 'がくせい', 'N5'));
    rememberEntry(2, entry(20, '先生', 'せんせい', 'N5'));
    const view = mount(<ReaderPage favs={[]} onToggleFav={() => {}} onOpen={() => {}} />);
    const box = view.$('textarea') as unknown as HTMLInputElement;
    type(box, '学生');
    advance(120);
    const older = host.take('dict_segment');
    type(box, '先生。');
    advance(120);
    const newer = host.take('dict_segment');
    expect(newer.args).toEqual({ text: '先生。' });
    await newer.answer([token('先生', 0, 2), token('。', 2, null)]);
    await older.answer([token('学生', 0, 1)]);
    expect(view.$('.reader-text')?.textContent).toBe('先生せんせい。');
    expect(view.$$('.rd-w rt').map((n) => n.textContent)).toEqual(['せんせい']);
    expect(JSON.parse(localStorage.getItem(READER_TEXT_KEY)!)).toBe('先生。');

    // Readings of N5 words hidden, and the card of the word.
    const select = view.$('select') as HTMLSelectElement;
    act(() => {
      select.value = '4';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(view.$$('.rd-w rt')).toHaveLength(0);
    click(view.$('.rd-w'));
    expect(view.$('.word-card .wc-gloss')?.textContent).toBe('先生义');
    expect(host.pending.map((p) => p.command)).toEqual(['dict_headword']);
  });

  it('refuses a text over the limit, asks nothing and keeps the stored one', () => {
    const host = bridge();
    setDictionary(nativeDictionary(host));
    localStorage.setItem(READER_TEXT_KEY, JSON.stringify('前の文'));
    const view = mount(<ReaderPage favs={[]} onToggleFav={() => {}} onOpen={() => {}} />);
    expect((view.$('textarea') as HTMLTextAreaElement).value).toBe('前の文');
    host.take('dict_segment');
    type(view.$('textarea') as unknown as HTMLInputElement, 'あ'.repeat(READER_LIMIT + 1));
    advance(120);
    expect(view.$('[role="alert"]')?.textContent).toMatch(/^文本过长：阅读最多 20,000 字，当前 20,001 字/);
    expect(host.pending).toHaveLength(0);
    expect(view.$('.reader-text')).toBeNull();
    expect(JSON.parse(localStorage.getItem(READER_TEXT_KEY)!)).toBe('前の文');
  });
});
