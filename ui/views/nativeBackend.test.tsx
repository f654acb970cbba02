// The UI over the desktop host's native engine: a stand-in bridge answering
// when the test says so, the real WebAssembly engine for the text functions.
import { useState } from 'preact/hooks';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { nativeDictionary, setDictionary } from '../dictionary/dictionary';
import type { DictionaryEntry } from '../dictionary/records';
import { startTestEngine } from '../test/fixture';
import { advance, mount, type } from '../test/render';
import { act } from 'preact/test-utils';
import { App } from './App';
import { QUIET_LOAD_MS } from './useDictionary';
import { SearchPage } from './SearchPage';
import { ResultRow } from './ResultRow';
import { rememberEntry } from '../dictionary/load';

interface Pending {
  command: string;
  args: Record<string, unknown>;
  answer(value: unknown): Promise<void>;
  fail(message: string): Promise<void>;
}

function bridge() {
  const pending: Pending[] = [];
  const invoke = vi.fn((command: string, args: Record<string, unknown> = {}) => {
    return new Promise((resolve, reject) => {
      const settle = (done: () => void) =>
        act(async () => {
          done();
          for (let n = 0; n < 5; n++) await Promise.resolve();
        });
      pending.push({
        command,
        args,
        answer: (value) => settle(() => resolve(value)),
        fail: (message) => settle(() => reject(new Error(message))),
      });
    });
  });
  const take = (command: string) => {
    const at = pending.findIndex((p) => p.command === command);
    if (at < 0) throw new Error(`no pending ${command}`);
    return pending.splice(at, 1)[0];
  };
  return { invoke, pending, take };
}

const entry = (i: number, word: string, reading: string): DictionaryEntry => ({
  i,
  k: [word],
  r: [reading],
  s: [{ p: ['n'], c: [word], e: [word], m: [] }],
  w: 1,
});
const INFO = { entries: 10, kanji: 0, src: 'src', updated: '2026-01-01', kanjiSrc: 'k' };

beforeAll(() => startTestEngine());
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  setDictionary(null);
  document.body.innerHTML = '';
});

function Search() {
  const [query, setQuery] = useState('');
  return (
    <SearchPage
      query={query}
      setQuery={setQuery}
      onOpen={() => {}}
      onOpenKanji={() => {}}
      history={[]}
      onRemoveHistory={() => {}}
      favs={[]}
      onToggleFav={() => {}}
    />
  );
}

describe('search over the bridge', () => {
  it('draws hits with the entries of their reply, and drops a reply to an older query', async () => {
    const host = bridge();
    setDictionary(nativeDictionary(host));
    const view = mount(<Search />);
    await host.take('dict_word_of_the_day').answer(null);
    const input = view.$('.search-box input') as HTMLInputElement;
    type(input, 'a');
    advance(120);
    const older = host.take('dict_search');
    expect(older.args).toEqual({ query: 'a' });
    // A single character also asks for its kanji card.
    await host.take('dict_kanji').answer([null]);
    type(input, 'ab');
    advance(120);
    const newer = host.take('dict_search');
    // The headword is the engine's, carried by the reply: the page's engine has no data.
    await newer.answer([
      { idx: 3, score: 100, entry: entry(30, '新', 'あたらしい'), head: { word: 'あたらしい', others: ['新'] } },
    ]);
    await older.answer([{ idx: 4, score: 90, entry: entry(40, '旧', 'ふるい'), head: { word: '旧', others: [] } }]);
    expect(view.$$('.rr-form').map((n) => n.textContent)).toEqual(['あたらしい']);
    expect(view.$('.rr-romaji')?.textContent).toBe('atarashii');
    expect(host.pending).toHaveLength(0);
  });
});

describe('headwords over the bridge', () => {
  it('asks the native engine for a headword no search brought, once per entry and query', async () => {
    const host = bridge();
    setDictionary(nativeDictionary(host));
    rememberEntry(7, { ...entry(70, '頁', 'ページ'), k: ['頁', '页'] });
    const view = mount(<ResultRow idx={7} onOpen={() => {}} isFav={false} />);
    expect(view.$('.rr-form')?.textContent).toBe('');
    const ask = host.take('dict_headword');
    expect(ask.args).toEqual({ idx: [7], query: '' });
    await ask.answer([{ word: 'ページ', others: ['頁', '页'] }]);
    expect(view.$('.rr-form')?.textContent).toBe('ページ');
    // A second line of the same entry draws from what the host answered.
    const again = mount(<ResultRow idx={7} onOpen={() => {}} isFav={false} />);
    expect(again.$('.rr-form')?.textContent).toBe('ページ');
    expect(host.pending).toHaveLength(0);
  });
});

describe('loading in the desktop host', () => {
  it('shows no loading screen while the native load answers quickly', async () => {
    const host = bridge();
    setDictionary(nativeDictionary(host));
    const view = mount(<App />);
    expect(view.$('.load-title')).toBeNull();
    await host.take('dict_info').answer(INFO);
    await act(async () => {
      await vi.runOnlyPendingTimersAsync();
    });
    expect(view.$('.app')).not.toBeNull();
    expect(view.$('.load-title')).toBeNull();
  });

  it('shows the loading screen once the load takes longer, then the load failure', async () => {
    const host = bridge();
    setDictionary(nativeDictionary(host));
    const view = mount(<App />);
    advance(QUIET_LOAD_MS);
    expect(view.$('.load-title')?.textContent).toBe('Veltori');
    // The host answers a failed native load with its message.
    await host.take('dict_info').fail('/data/jmdict-lite.json: missing from the archive');
    expect(view.$('.load-title')?.textContent).toBe('数据加载失败');
    expect(view.$('.load-label')?.textContent).toBe('/data/jmdict-lite.json: missing from the archive');
  });
});
