// A modal layer: a backdrop that closes on a click, and the dialog panel on it
// (focus held inside, Esc closes; see useDialog).
import type { ComponentChildren } from 'preact';
import { useDialog } from './useDialog';

export interface ModalProps {
  /** Classes of the backdrop and of the panel. */
  layer: string;
  panel: string;
  onClose: () => void;
  label?: string;
  labelledBy?: string;
  children: ComponentChildren;
  /** Drawn on the backdrop beside the panel (a toast). */
  beside?: ComponentChildren;
}

export function Modal({ layer, panel, onClose, label, labelledBy, children, beside }: ModalProps) {
  const ref = useDialog<HTMLDivElement>(onClose);
  return (
    <div class={layer} onClick={onClose}>
      <div
        class={panel}
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={labelledBy}
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
      {beside}
    </div>
  );
}
