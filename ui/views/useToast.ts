// A short message at the foot of a page that clears itself; its timer goes with the view.
import { useEffect, useRef, useState } from 'preact/hooks';

export function useToast(ms: number): [string, (text: string) => void] {
  const [text, setText] = useState('');
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = (next: string) => {
    clearTimeout(timer.current);
    setText(next);
    if (next !== '') timer.current = window.setTimeout(() => setText(''), ms);
  };
  return [text, show];
}
