// The small card of one word in the reader: its dictionary form, reading, first
// gloss, level, the ending it took, other entries of the same text, and actions.
import { useEffect, useState } from 'preact/hooks';
import type { SegmentToken } from '../dictionary/dictionary';
import { entryAt } from '../dictionary/load';
import { primaryGloss, romajiOf } from './display';
import { EntryBadges } from './EntryBadges';
import { formOf, readingFor } from './reading';
import { SpeakButton, StarButton } from './WordButtons';
import { useDialog } from './useDialog';
import { useHeadword } from './useDictionary';

export interface WordCardProps {
  token: SegmentToken;
  /** Where the word ends, in the reader's coordinates. */
  x: number;
  y: number;
  favs: number[];
  onToggleFav: (id: number) => void;
  onOpen: (idx: number) => void;
  onClose: () => void;
}

function Choice({ idx, form, on, onPick }: { idx: number; form: string; on: boolean; onPick: () => void }) {
  const entry = entryAt(idx);
  const head = useHeadword(idx, form).word;
  return (
    <button class={`wc-alt${on ? ' on' : ''}`} aria-pressed={on} onClick={onPick}>
      <span lang="ja">{head}</span>
      <span class="wc-alt-gloss" lang="zh-CN">
        {primaryGloss(entry)}
      </span>
    </button>
  );
}

export function WordCard({ token, x, y, favs, onToggleFav, onOpen, onClose }: WordCardProps) {
  const [idx, setIdx] = useState(token.idx!);
  const card = useDialog<HTMLDivElement>(onClose);
  const form = formOf(token);
  const entry = entryAt(idx);
  const word = useHeadword(idx, form).word;
  const reading = readingFor(entry, form);
  const romaji = reading ? romajiOf(reading) : '';
  const gloss = primaryGloss(entry);
  const fav = favs.includes(entry.i);
  const choices = [token.idx!, ...token.alternatives];

  useEffect(() => {
    card.current?.scrollIntoView?.({ block: 'nearest' });
    // A press anywhere else closes the card; a word pressed opens its own right after.
    const onDown = (e: PointerEvent) => {
      if (card.current && !card.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener('pointerdown', onDown);
    return () => document.removeEventListener('pointerdown', onDown);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- set up once per card; onClose only closes it
  }, []);

  return (
    <div
      class="word-card"
      ref={card}
      role="dialog"
      aria-modal="true"
      aria-label={`词语 ${token.text}`}
      tabIndex={-1}
      style={{ '--x': `${x}px`, '--y': `${y}px` } as Record<string, string>}
    >
      <div class="wc-head">
        <span class="wc-form" lang="ja">
          {word}
        </span>
        <EntryBadges entry={entry} />
        <button class="icon-btn small wc-close" title="关闭" aria-label="关闭" onClick={onClose}>
          ✕
        </button>
      </div>
      {reading && reading !== word && (
        <div class="wc-reading">
          <span lang="ja">{reading}</span>
          {romaji && <i class="romaji">{romaji}</i>}
        </div>
      )}
      {reading === word && romaji && (
        <div class="wc-reading">
          <i class="romaji">{romaji}</i>
        </div>
      )}
      {gloss && (
        <div class="wc-gloss" lang="zh-CN">
          {gloss}
        </div>
      )}
      {token.base && (
        <div class="wc-deinf">
          <span lang="ja">{token.text}</span>
          <span aria-hidden="true"> ← </span>
          <span lang="ja">{token.base}</span>
          {token.inflection.length > 0 && <span class="wc-infl">{token.inflection.join(' · ')}</span>}
        </div>
      )}
      {choices.length > 1 && (
        <div class="wc-alts" role="group" aria-label="其他词条">
          {choices.map((choice) => (
            <Choice key={choice} idx={choice} form={form} on={choice === idx} onPick={() => setIdx(choice)} />
          ))}
        </div>
      )}
      <div class="wc-actions">
        <SpeakButton word={word} reading={reading} />
        <StarButton on={fav} onToggle={() => onToggleFav(entry.i)} word={word} />
        <button
          class="btn ghost wc-open"
          onClick={() => {
            // Closed first, so the entry hands focus back to the word, not to this card.
            onClose();
            onOpen(idx);
          }}
        >
          查看完整词条 →
        </button>
      </div>
    </div>
  );
}
