// The three state holders App creates once: favorites, history and theme.
// Each keeps its value in memory and writes it whole to storage on every change.
import { FAVS_KEY, HISTORY_KEY, HISTORY_LIMIT, THEME_KEY, readStored, writeStored } from './storage';
import { trimWhiteSpace } from '../engine/engine';

type Listener = () => void;

class Observable {
  private listeners = new Set<Listener>();
  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  protected emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** Asks the account service to toggle a favorite: its list, or null to keep the local one. */
export type RemoteToggle = (id: number) => Promise<number[] | null>;

const noRemote: RemoteToggle = () => Promise.resolve(null);

export class FavoritesHolder extends Observable {
  favs: number[];

  constructor(private readonly remoteToggle: RemoteToggle = noRemote) {
    super();
    this.favs = readStored<number[]>(FAVS_KEY, []);
  }

  isFav(id: number): boolean {
    return this.favs.includes(id);
  }

  toggle(id: number): void {
    this.replace(this.isFav(id) ? this.favs.filter((f) => f !== id) : [id, ...this.favs]);
    // The service's answer wins over whatever changed locally meanwhile.
    this.remoteToggle(id).then(
      (list) => {
        if (list) this.replace(list);
      },
      () => {},
    );
  }

  adopt(list: number[]): void {
    this.replace(list);
  }

  clear(): void {
    this.replace([]);
  }

  private replace(list: number[]): void {
    this.favs = list;
    writeStored(FAVS_KEY, list);
    this.emit();
  }
}

/** Trims the white space set the whole program shares (ideographic space included); the engine owns the set. */
export const trimSpace = (text: string): string => trimWhiteSpace(text);

export class HistoryHolder extends Observable {
  history: string[];

  constructor() {
    super();
    this.history = readStored<string[]>(HISTORY_KEY, []);
  }

  push(text: string): void {
    const trimmed = trimSpace(text);
    if (!trimmed) return;
    this.replace([trimmed, ...this.history.filter((h) => h !== trimmed)].slice(0, HISTORY_LIMIT));
  }

  remove(text: string): void {
    this.replace(this.history.filter((h) => h !== text));
  }

  clear(): void {
    this.replace([]);
  }

  private replace(list: string[]): void {
    writeStored(HISTORY_KEY, list);
    this.history = list;
    this.emit();
  }
}

export type Theme = 'auto' | 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

export class ThemeHolder extends Observable {
  theme: string;
  private unwatch: (() => void) | null = null;

  constructor(private readonly root: HTMLElement = document.documentElement) {
    super();
    this.theme = readStored<string>(THEME_KEY, 'auto');
    this.apply();
  }

  setTheme(choice: string): void {
    this.theme = choice;
    writeStored(THEME_KEY, choice);
    this.apply();
    this.emit();
  }

  /** Drops the system-scheme subscription. */
  dispose(): void {
    this.unwatch?.();
    this.unwatch = null;
  }

  private apply(): void {
    this.dispose();
    const media = typeof matchMedia === 'function' ? matchMedia(DARK_QUERY) : null;
    const paint = () => {
      const dark = this.theme === 'dark' || (this.theme === 'auto' && !!media?.matches);
      this.root.setAttribute('data-theme', dark ? 'dark' : 'light');
    };
    paint();
    if (media) {
      media.addEventListener('change', paint);
      this.unwatch = () => media.removeEventListener('change', paint);
    }
  }
}
