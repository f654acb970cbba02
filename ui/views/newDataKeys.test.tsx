// The data files may carry Chinese kanji facts ("zh", "py", "zm") and example readings ("r"):
// they pass through the engine and show where present.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { indexOfEntryId, KANJI_FILE, loadDictionary, WORD_FILE } from '../dictionary/load';
import { fixtureKanji, fixtureWord, serve, startTestEngine } from '../test/fixture';
import { mount } from '../test/render';
import { EntryDetail } from './EntryDetail';

const TABERU = 1358280;

beforeAll(async () => {
  await startTestEngine();
  const kanji = new TextDecoder()
    .decode(fixtureKanji)
    .replace('{"c":"食",', '{"c":"食","zh":"食","py":["shí","sì"],"zm":["吃","食物"],');
  const word = new TextDecoder()
    .decode(fixtureWord)
    .replace(
      '{"j":"朝ごはんに何を食べましたか。",',
      '{"j":"朝ごはんに何を食べましたか。","r":"あさごはんになにをたべましたか。",',
    );
  serve({ [WORD_FILE]: { body: word }, [KANJI_FILE]: { body: kanji } });
  await loadDictionary();
  vi.unstubAllGlobals();
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('optional keys of the data', () => {
  it('shows pinyin and Chinese meanings on the kanji card, and the example reading', () => {
    const view = mount(
      <EntryDetail
        idx={indexOfEntryId(TABERU)}
        isFav={() => false}
        onToggleFav={() => {}}
        onClose={() => {}}
        onOpenKanji={() => {}}
      />,
    );
    const card = view.$$('.kanji-section .kanji-card')[0];
    expect(card.querySelector('.kc-py')?.textContent).toBe('shí, sì');
    // Same form in both scripts: no simplified form repeated.
    expect(card.querySelector('.kc-simp')).toBeNull();
    expect(card.querySelector('.kc-mean-zh')?.textContent).toBe('吃；食物');
    expect(card.querySelector('.kc-mean-en')?.textContent).toBe('eat; food');
    const readings = view.$$('.example .ex-reading').map((n) => n.textContent);
    expect(readings).toEqual(['あさごはんになにをたべましたか。']);
    expect(view.$('.example .ex-reading')?.getAttribute('lang')).toBe('ja');
  });
});
