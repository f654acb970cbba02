import { entryAt } from '../dictionary/load';
import { headword, primaryGloss, romajiOf } from './display';
import { EntryBadges } from './EntryBadges';
import { speak } from './platform';

interface Props {
  idx: number;
  onOpen: (idx: number) => void;
  isFav: boolean;
  onToggleFav?: (idx: number) => void;
}

export function ResultRow({ idx, onOpen, isFav, onToggleFav }: Props) {
  const entry = entryAt(idx);
  const word = headword(entry);
  const reading = entry.r[0];
  const romaji = reading ? romajiOf(reading) : '';
  return (
    <div class="result-row" onClick={() => onOpen(idx)}>
      <div class="rr-main">
        <div class="rr-head">
          <span class="rr-form">{word}</span>
          <EntryBadges entry={entry} />
        </div>
        <div class="rr-sub">
          {reading && <span class="rr-reading">{reading}</span>}
          {romaji && <span class="rr-romaji">{romaji}</span>}
        </div>
        <div class="rr-gloss">{primaryGloss(entry)}</div>
      </div>
      <button
        class="icon-btn"
        title="朗读"
        onClick={(e) => {
          e.stopPropagation();
          speak(word, reading);
        }}
      >
        🔊
      </button>
      {onToggleFav && (
        <button
          class={`icon-btn star${isFav ? ' active' : ''}`}
          title={isFav ? '取消收藏' : '收藏'}
          onClick={(e) => {
            e.stopPropagation();
            onToggleFav(idx);
          }}
        >
          {isFav ? '★' : '☆'}
        </button>
      )}
    </div>
  );
}
