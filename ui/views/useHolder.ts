import { useEffect, useReducer } from 'preact/hooks';

interface Subscribable {
  subscribe(listener: () => void): () => void;
}

/** Redraws the calling view whenever the holder changes. */
export function useHolder<T extends Subscribable>(holder: T): T {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => holder.subscribe(redraw as () => void), [holder]);
  return holder;
}
