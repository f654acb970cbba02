// Modal layers: focus moves in on open and back on close, Tab stays inside, Esc closes.
import { useLayoutEffect, useRef } from 'preact/hooks';

// Open dialogs, innermost last: Esc closes only the top one, wherever focus is.
const open: object[] = [];

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function useDialog<T extends HTMLElement>(onClose: () => void) {
  const ref = useRef<T>(null);
  const close = useRef(onClose);
  close.current = onClose;

  // Registered as the dialog is drawn: an Esc pressed right after it shows is its own.
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    const before = document.activeElement as HTMLElement | null;
    const self = {};
    open.push(self);
    node.focus({ preventScroll: true });
    const onEscape = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || open[open.length - 1] !== self) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close.current();
    };
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Tab') return;
      const items = [...node.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((n) => n.getClientRects().length > 0);
      if (items.length === 0) {
        e.preventDefault();
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      const active = document.activeElement;
      if (e.shiftKey && (active === first || active === node)) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && active === last) {
        e.preventDefault();
        first.focus();
      }
    };
    // Focus that escapes (a click on the page behind, a script) is brought back.
    const onFocusIn = (e: FocusEvent) => {
      const target = e.target;
      if (target instanceof Element && !node.contains(target) && !target.closest('[aria-modal="true"]')) {
        node.focus({ preventScroll: true });
      }
    };
    node.addEventListener('keydown', onKeyDown);
    document.addEventListener('keydown', onEscape);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      open.splice(open.indexOf(self), 1);
      node.removeEventListener('keydown', onKeyDown);
      document.removeEventListener('keydown', onEscape);
      document.removeEventListener('focusin', onFocusIn);
      if (before && before.isConnected) before.focus({ preventScroll: true });
    };
  }, []);

  return ref;
}
