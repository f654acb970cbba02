// The kanji card in its full form, floating above everything else.
import { KanjiCard } from './KanjiCard';
import { useDialog } from './useDialog';
import { useKanji } from './useDictionary';

export function KanjiOverlay({ character, onClose }: { character: string; onClose: () => void }) {
  const card = useDialog<HTMLDivElement>(onClose);
  // undefined while the record is asked of the dictionary, null when the data lacks it
  const record = useKanji(character);
  return (
    <div class="overlay" onClick={onClose}>
      <div
        class="overlay-card"
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label={`汉字 ${character}`}
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
      >
        <button class="icon-btn overlay-close" title="关闭" aria-label="关闭" onClick={onClose}>
          ✕
        </button>
        {record ? (
          <KanjiCard k={record} full />
        ) : record === undefined ? null : (
          <div class="empty">
            <p>未收录汉字「{character}」</p>
          </div>
        )}
      </div>
    </div>
  );
}
