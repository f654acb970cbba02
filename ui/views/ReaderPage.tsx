// The reader: pasted or typed Japanese, drawn as written with every dictionary word
// underlined and topped by its reading; a word opens a small card.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { JSX } from 'preact';
import type { SegmentToken } from '../dictionary/dictionary';
import { cachedEntry } from '../dictionary/load';
import { READER_HIDE_KEY, READER_LIMIT, READER_TEXT_KEY, readStored, writeStored } from '../study/storage';
import { HIDE_OPTIONS, characterCount, formOf, readingHidden, rubyParts, stemChanges, tooLongMessage } from './reading';
import { DEBOUNCE_MS } from './SearchPage';
import { useSegments } from './useDictionary';
import { WordCard } from './WordCard';

export interface ReaderPageProps {
  favs: number[];
  onToggleFav: (id: number) => void;
  /** Opens the full entry of a word. */
  onOpen: (idx: number, text: string) => void;
}

/** Where the card of a word stands: below the word, in the result's own coordinates. */
interface Opened {
  token: number;
  x: number;
  y: number;
}

function Word({ token, n, first, hide }: { token: SegmentToken; n: number; first: boolean; hide: number }) {
  const entry = token.idx !== null ? cachedEntry(token.idx) : undefined;
  const parts = entry ? rubyParts(token.text, formOf(token), entry.r, stemChanges(entry)) : [{ text: token.text }];
  const hidden = entry ? readingHidden(entry.t, hide) : true;
  return (
    <button type="button" class="rd-w" data-n={n} data-text={token.text} tabIndex={first ? 0 : -1}>
      {parts.map((part, m) =>
        part.ruby === undefined ? (
          part.text
        ) : (
          <ruby key={m}>
            {part.text}
            {!hidden && <rt>{part.ruby}</rt>}
          </ruby>
        ),
      )}
    </button>
  );
}

function drawTokens(tokens: SegmentToken[], hide: number): JSX.Element[] {
  const out: JSX.Element[] = [];
  let first = true;
  tokens.forEach((token, n) => {
    if (token.idx === null) {
      out.push(<span key={n}>{token.text}</span>);
      return;
    }
    // The first word is the one Tab reaches; arrows move on from there.
    out.push(<Word key={n} token={token} n={n} first={first} hide={hide} />);
    first = false;
  });
  return out;
}

export function ReaderPage({ favs, onToggleFav, onOpen }: ReaderPageProps) {
  const [text, setText] = useState(() => readStored<string>(READER_TEXT_KEY, ''));
  const [debounced, setDebounced] = useState(text);
  const [hide, setHide] = useState(() => readStored<number>(READER_HIDE_KEY, 0));
  const [opened, setOpened] = useState<Opened | null>(null);
  const out = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const timer = setTimeout(() => setDebounced(text), DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  const count = useMemo(() => characterCount(debounced), [debounced]);
  const tooLong = count > READER_LIMIT;
  const accepted = tooLong ? null : debounced;
  const segmented = useSegments(accepted ?? '');

  useEffect(() => {
    if (accepted !== null && accepted !== readStored<string>(READER_TEXT_KEY, ''))
      writeStored(READER_TEXT_KEY, accepted);
  }, [accepted]);

  // A new split makes the open card's word meaningless.
  useEffect(() => setOpened(null), [segmented]);

  // The word whose card is open stays marked; the words themselves are drawn once per split.
  useEffect(() => {
    const button = opened ? out.current?.querySelector(`.rd-w[data-n="${opened.token}"]`) : null;
    button?.classList.add('on');
    return () => button?.classList.remove('on');
  }, [opened]);

  const tokens = segmented?.tokens;
  const drawn = useMemo(() => drawTokens(tokens ?? [], hide), [tokens, hide]);

  const words = () => [...(out.current?.querySelectorAll<HTMLButtonElement>('.rd-w') ?? [])];
  const open = (button: HTMLElement) => {
    const box = out.current!.getBoundingClientRect();
    const at = button.getBoundingClientRect();
    setOpened({ token: Number(button.dataset.n), x: at.left - box.left, y: at.bottom - box.top });
  };

  const onClick = (e: MouseEvent) => {
    const button = (e.target as HTMLElement).closest<HTMLElement>('.rd-w');
    if (button) open(button);
  };

  // One word in the tab order at a time; the arrows, Home and End move between words.
  const onKeyDown = (e: KeyboardEvent) => {
    const button = (e.target as HTMLElement).closest<HTMLButtonElement>('.rd-w');
    if (!button) return;
    const all = words();
    const at = all.indexOf(button);
    const to =
      e.key === 'ArrowRight' || e.key === 'ArrowDown'
        ? at + 1
        : e.key === 'ArrowLeft' || e.key === 'ArrowUp'
          ? at - 1
          : e.key === 'Home'
            ? 0
            : e.key === 'End'
              ? all.length - 1
              : -1;
    if (to < 0 || to >= all.length || (e.key !== 'Home' && e.key !== 'End' && !/^Arrow/.test(e.key))) return;
    e.preventDefault();
    button.tabIndex = -1;
    all[to].tabIndex = 0;
    all[to].focus();
  };

  const setHideLevel = (value: number) => {
    setHide(value);
    writeStored(READER_HIDE_KEY, value);
  };

  const token = opened ? tokens?.[opened.token] : undefined;
  const typedCount = characterCount(text);
  return (
    <div class="page reader-page">
      <div class="page-head">
        <h2>📖 阅读</h2>
        <label class="reader-hide">
          <span>注音</span>
          <select value={String(hide)} onChange={(e) => setHideLevel(Number((e.target as HTMLSelectElement).value))}>
            {HIDE_OPTIONS.map((o) => (
              <option key={o.value} value={String(o.value)}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div class={`reader-input${typedCount > READER_LIMIT ? ' over' : ''}`}>
        <textarea
          lang="ja"
          aria-label="日语文本"
          aria-describedby="reader-count"
          placeholder="粘贴或输入日语文本，例如：昨日は友達と映画を見に行きました。"
          value={text}
          onInput={(e) => setText((e.target as HTMLTextAreaElement).value)}
          spellcheck={false}
        />
        <div class="reader-bar">
          <span id="reader-count" class="reader-count">
            {typedCount.toLocaleString('en-US')} / {READER_LIMIT.toLocaleString('en-US')} 字
          </span>
          {text !== '' && (
            <button class="btn ghost" onClick={() => setText('')}>
              清空
            </button>
          )}
        </div>
      </div>
      {tooLong ? (
        <div class="reader-error" role="alert">
          {tooLongMessage(count)}
        </div>
      ) : segmented?.failed ? (
        <div class="reader-error" role="alert">
          分词失败，请稍后重试
        </div>
      ) : (tokens?.length ?? 0) > 0 ? (
        <div class="reader-out card" ref={out}>
          <div class="reader-text" lang="ja" onClick={onClick} onKeyDown={onKeyDown}>
            {drawn}
          </div>
          {opened && token && token.idx !== null && (
            <WordCard
              key={opened.token}
              token={token}
              x={opened.x}
              y={opened.y}
              favs={favs}
              onToggleFav={onToggleFav}
              onOpen={(idx) => onOpen(idx, formOf(token))}
              onClose={() => setOpened(null)}
            />
          )}
        </div>
      ) : (
        debounced === '' && (
          <div class="empty">
            <div class="empty-emoji">📖</div>
            <p>粘贴一段日语，逐词阅读</p>
            <p class="empty-sub">点击词语查看读音、释义和变形</p>
          </div>
        )
      )}
    </div>
  );
}
