// The kanji card in its full form, floating above everything else.
import { KanjiCard } from './KanjiCard';
import { Modal } from './Modal';
import { useKanji } from './useDictionary';

export function KanjiOverlay({ character, onClose }: { character: string; onClose: () => void }) {
  // undefined while the record is asked of the dictionary, null when the data lacks it
  const record = useKanji(character);
  return (
    <Modal layer="overlay" panel="overlay-card" onClose={onClose} label={`汉字 ${character}`}>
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
    </Modal>
  );
}
