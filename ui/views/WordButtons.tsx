// The buttons beside a word wherever one is shown: speak it, and the favorites star.
import { speak } from '../platform/platform';

export interface StarButtonProps {
  on: boolean;
  onToggle: () => void;
  /** Named in the label where several words are on screen. */
  word?: string;
}

export function StarButton({ on, onToggle, word }: StarButtonProps) {
  const label = on ? '取消收藏' : '收藏';
  return (
    <button
      class={`icon-btn star${on ? ' active' : ''}`}
      title={label}
      aria-label={word ? `${label} ${word}` : label}
      aria-pressed={on}
      onClick={(e) => {
        // A star on a clickable line does not open the line too.
        e.stopPropagation();
        onToggle();
      }}
    >
      {on ? '★' : '☆'}
    </button>
  );
}

/** Speaks the word; `reading` is what the desktop host reads when the web view has no Japanese voice. */
export function SpeakButton({ word, reading, named = true }: { word: string; reading?: string; named?: boolean }) {
  return (
    <button
      class="icon-btn"
      title="朗读"
      aria-label={named ? `朗读 ${word}` : '朗读'}
      onClick={(e) => {
        e.stopPropagation();
        speak(word, reading);
      }}
    >
      🔊
    </button>
  );
}
