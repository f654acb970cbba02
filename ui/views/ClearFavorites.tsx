// Clearing the favorites: asked first, and undoable for a few seconds after.
import { useEffect, useRef, useState } from 'preact/hooks';

export const UNDO_MS = 6000;

export interface ClearFavoritesProps {
  favs: number[];
  onClear: () => void;
  /** Puts back the list as it was before clearing. */
  onRestore: (ids: number[]) => void;
  /** With nothing to clear: hide the button (favorites page) or disable it (settings). */
  whenEmpty: 'hide' | 'disable';
}

export function ClearFavorites({ favs, onClear, onRestore, whenEmpty }: ClearFavoritesProps) {
  const [asking, setAsking] = useState(false);
  const [cleared, setCleared] = useState<number[] | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const confirmButton = useRef<HTMLButtonElement>(null);
  useEffect(() => () => clearTimeout(timer.current), []);
  useEffect(() => {
    if (asking) confirmButton.current?.focus();
  }, [asking]);

  const clear = () => {
    const before = favs;
    setAsking(false);
    onClear();
    setCleared(before);
    clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCleared(null), UNDO_MS);
  };
  const undo = () => {
    if (cleared) onRestore(cleared);
    clearTimeout(timer.current);
    setCleared(null);
  };

  const empty = favs.length === 0;
  return (
    <>
      {asking && !empty ? (
        <span class="confirm" role="group" aria-label="确认清空收藏">
          <span class="confirm-q">清空全部 {favs.length} 条收藏？</span>
          <button class="btn danger" ref={confirmButton} onClick={clear}>
            清空
          </button>
          <button class="btn ghost" onClick={() => setAsking(false)}>
            取消
          </button>
        </span>
      ) : (
        !(empty && whenEmpty === 'hide') && (
          <button class="btn ghost danger" disabled={empty} onClick={() => setAsking(true)}>
            清空
          </button>
        )
      )}
      {cleared && (
        <div class="toast" role="status">
          已清空 {cleared.length} 条收藏
          <button class="toast-action" onClick={undo}>
            撤销
          </button>
        </div>
      )}
    </>
  );
}
