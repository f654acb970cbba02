import { Fragment } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { entryAt } from '../dictionary/load';
import { trimSpace } from '../study/holders';
import { primaryGloss, queryLang, romajiOf } from './display';
import { KanjiCard } from './KanjiCard';
import { ResultRow, moveRowFocus } from './ResultRow';
import { useKanji, useSearch, useWordOfTheDay } from './useDictionary';

export const DEBOUNCE_MS = 120;
/** The engine returns at most this many hits; at the cap there may be more. */
export const RESULT_CAP = 150;

export function resultsCountText(count: number): string {
  if (count === 0) return '未找到结果';
  return count >= RESULT_CAP ? `显示前 ${RESULT_CAP} 条` : `共 ${count} 条结果`;
}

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
    <div
      class="wotd"
      role="button"
      tabIndex={0}
      onClick={() => onOpen(pick.idx)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onOpen(pick.idx);
        }
      }}
    >
      <div class="wotd-label">📅 每日一词</div>
      <div class="wotd-word" lang="ja">
        {pick.head.word}
      </div>
      <div class="wotd-reading">
        {reading ? (
          <>
            <span lang="ja">{reading}</span> · {romajiOf(reading)}
          </>
        ) : (
          ''
        )}
      </div>
      <div class="wotd-gloss" lang="zh-CN">
        {primaryGloss(entry)}
      </div>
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
    // Keys that drive an IME composition are the IME's.
    if (e.isComposing) return;
    if (e.key === 'ArrowDown' && !blank) {
      e.preventDefault();
      moveRowFocus(e.currentTarget as HTMLElement, 1);
      return;
    }
    if (e.key !== 'Enter') return;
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
          aria-label="查词"
          placeholder="输入日语 / 假名 / 罗马字 / 中文 / English"
          spellcheck={false}
        />
        {query !== '' && (
          <button
            class="icon-btn"
            title="清空"
            aria-label="清空搜索框"
            onClick={() => {
              setQuery('');
              input.current?.focus();
            }}
          >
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
                  <span class="chip hist" key={text}>
                    <button class="chip-run" lang={queryLang(text)} onClick={() => setQuery(text)}>
                      {text}
                    </button>
                    <button
                      class="chip-x"
                      title="删除"
                      aria-label={`删除搜索记录 ${text}`}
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
                <button class="tip-word" lang={queryLang(word)} onClick={() => setQuery(word)}>
                  {word}
                </button>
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
          <div class="results-count" role="status">
            {resultsCountText(results.length)}
          </div>
          {results.map((hit) => {
            const id = entryAt(hit.idx).i;
            return (
              <ResultRow
                key={hit.idx}
                idx={hit.idx}
                query={debounced}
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
