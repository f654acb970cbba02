import { Fragment } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { entryAt } from '../dictionary/load';
import { trimSpace } from '../study/holders';
import { headword, primaryGloss, romajiOf } from './display';
import { KanjiCard } from './KanjiCard';
import { ResultRow } from './ResultRow';
import { useKanji, useSearch, useWordOfTheDay } from './useDictionary';

export const DEBOUNCE_MS = 120;

export interface SearchPageProps {
  query: string;
  setQuery: (query: string) => void;
  onOpen: (idx: number) => void;
  onOpenKanji: (character: string) => void;
  history: string[];
  onRemoveHistory: (text: string) => void;
  favs: number[];
  onToggleFav: (id: number) => void;
}

function WordOfTheDayCard({ onOpen }: { onOpen: (idx: number) => void }) {
  // One pick per showing of the home block.
  const pick = useWordOfTheDay();
  if (!pick) return null;
  const entry = pick.entry;
  const reading = entry.r[0];
  return (
    <div class="wotd" onClick={() => onOpen(pick.idx)}>
      <div class="wotd-label">📅 每日一词</div>
      <div class="wotd-word">{headword(entry)}</div>
      <div class="wotd-reading">{reading ? `${reading} · ${romajiOf(reading)}` : ''}</div>
      <div class="wotd-gloss">{primaryGloss(entry)}</div>
    </div>
  );
}

const TIP_WORDS = ['寿司', 'たべる', 'taberu', '跑步', 'delicious'];

export function SearchPage(props: SearchPageProps) {
  const { query, setQuery, onOpen, onOpenKanji, history, onRemoveHistory, favs, onToggleFav } = props;
  const [debounced, setDebounced] = useState(query);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    input.current?.focus();
  }, []);

  useEffect(() => {
    if (query === debounced) return;
    const timer = setTimeout(() => setDebounced(query), DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [query, debounced]);

  const trimmed = trimSpace(debounced);
  const results = useSearch(debounced);
  // One UTF-16 unit: characters beyond U+FFFF never get a card.
  const hint = useKanji(trimmed.length === 1 ? trimmed : null) ?? null;

  const favSet = useMemo(() => new Set(favs), [favs]);
  const blank = trimSpace(query) === '';

  const onKeyDown = (e: KeyboardEvent) => {
    // Enter that confirms an IME composition is not a request to open.
    if (e.key !== 'Enter' || e.isComposing) return;
    if (!blank && results.length > 0) onOpen(results[0].idx);
  };

  return (
    <div class="search-page">
      <div class="search-box">
        <span class="search-ico">🔍</span>
        <input
          ref={input}
          value={query}
          onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)}
          onKeyDown={onKeyDown}
          placeholder="输入日语 / 假名 / 罗马字 / 中文 / English"
          spellcheck={false}
        />
        {query !== '' && (
          <button class="icon-btn" title="清空" onClick={() => setQuery('')}>
            ✕
          </button>
        )}
      </div>
      {blank ? (
        <div class="home">
          <WordOfTheDayCard onOpen={onOpen} />
          {history.length > 0 && (
            <div class="section">
              <div class="section-title">最近搜索</div>
              <div class="chips">
                {history.map((text) => (
                  <span class="chip hist" key={text} onClick={() => setQuery(text)}>
                    {text}
                    <button
                      class="chip-x"
                      onClick={(e) => {
                        e.stopPropagation();
                        onRemoveHistory(text);
                      }}
                    >
                      ✕
                    </button>
                  </span>
                ))}
              </div>
            </div>
          )}
          <div class="home-tip">
            支持混合输入：
            {TIP_WORDS.map((word, n) => (
              <Fragment key={word}>
                {n > 0 && '、'}
                <code>{word}</code>
              </Fragment>
            ))}
          </div>
        </div>
      ) : (
        <div class="results">
          {hint && (
            <div class="kanji-hint-row">
              <KanjiCard k={hint} onClick={() => onOpenKanji(hint.c)} />
            </div>
          )}
          <div class="results-count">{results.length > 0 ? `共 ${results.length} 条结果` : '未找到结果'}</div>
          {results.map((hit) => {
            const id = entryAt(hit.idx).i;
            return (
              <ResultRow
                key={hit.idx}
                idx={hit.idx}
                onOpen={onOpen}
                isFav={favSet.has(id)}
                onToggleFav={() => onToggleFav(id)}
              />
            );
          })}
        </div>
      )}
    </div>
  );
}
