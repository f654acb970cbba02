import { entryAt } from '../dictionary/load';
import { primaryGloss, romajiOf } from './display';
import { EntryBadges } from './EntryBadges';
import { SpeakButton, StarButton } from './WordButtons';
import { useHeadword } from './useDictionary';

interface Props {
  idx: number;
  onOpen: (idx: number) => void;
  isFav: boolean;
  onToggleFav?: (idx: number) => void;
  /** The query the line answers: a written form equal to it becomes the headword. */
  query?: string;
}

/** Up and down move between result lines; up from the first returns to the box above them. */
export function moveRowFocus(from: HTMLElement, step: 1 | -1): void {
  const scope = from.closest('.search-page, .page') ?? document;
  const rows = [...scope.querySelectorAll<HTMLElement>('.result-row')];
  const at = rows.indexOf(from);
  const next = at < 0 ? (step > 0 ? rows[0] : undefined) : rows[at + step];
  if (next) next.focus();
  else if (at === 0 && step < 0) scope.querySelector<HTMLInputElement>('.search-box input')?.focus();
}

export function ResultRow({ idx, onOpen, isFav, onToggleFav, query = '' }: Props) {
  const entry = entryAt(idx);
  const word = useHeadword(idx, query).word;
  const reading = entry.r[0];
  const romaji = reading ? romajiOf(reading) : '';
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter') onOpen(idx);
    else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      moveRowFocus(e.currentTarget as HTMLElement, e.key === 'ArrowDown' ? 1 : -1);
    }
  };
  return (
    <div class="result-row" tabIndex={0} onClick={() => onOpen(idx)} onKeyDown={onKeyDown}>
      <div class="rr-main">
        <div class="rr-head">
          <span class="rr-form" lang="ja">
            {word}
          </span>
          <EntryBadges entry={entry} />
        </div>
        <div class="rr-sub">
          {reading && (
            <span class="rr-reading" lang="ja">
              {reading}
            </span>
          )}
          {romaji && <span class="rr-romaji">{romaji}</span>}
        </div>
        <div class="rr-gloss" lang="zh-CN">
          {primaryGloss(entry)}
        </div>
      </div>
      <SpeakButton word={word} reading={reading} />
      {onToggleFav && <StarButton on={isFav} onToggle={() => onToggleFav(idx)} word={word} />}
    </div>
  );
}
