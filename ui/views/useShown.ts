// Whether the view is still on screen, for answers that arrive after it has gone.
import { useEffect, useRef } from 'preact/hooks';

export function useShown(): { readonly current: boolean } {
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return shown;
}
