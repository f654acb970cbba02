// Mounting views in jsdom, with act() so effects and redraws settle.
import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';
import { vi } from 'vitest';

export function mount(node: ComponentChild) {
  const host = document.createElement('div');
  document.body.appendChild(host);
  act(() => render(node, host));
  return {
    host,
    $: (sel: string) => host.querySelector(sel) as HTMLElement | null,
    $$: (sel: string) => [...host.querySelectorAll(sel)] as HTMLElement[],
    unmount: () => {
      act(() => render(null, host));
      host.remove();
    },
  };
}

export function type(input: HTMLInputElement, value: string) {
  act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

export function press(el: HTMLElement, key: string, init: KeyboardEventInit = {}) {
  act(() => {
    el.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, ...init }));
  });
}

export function click(el: HTMLElement | null) {
  if (!el) throw new Error('nothing to click');
  act(() => el.click());
}

export function advance(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}
