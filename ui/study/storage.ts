// The web view's persistent key-value storage: every key, its form and its fallbacks.
import { hostBridge } from '../platform/platform';

// The tavro.* names are older than the product's name; they stay so stored data is still found.
export const FAVS_KEY = 'tavro.favs.v1';
export const HISTORY_KEY = 'tavro.history.v1';
export const THEME_KEY = 'tavro.theme.v1';
export const SRS_KEY = 'tavro.srs.v1';
export const DEVICE_KEY = 'tavro.device.app.v1';
export const EMAIL_KEY = 'tavro.account.email.v1';
// The signed-in account's favorites as this device last received them (ui/account/client.ts).
export const SYNCED_KEY = 'veltori.account.synced.v1';
export const READER_TEXT_KEY = 'veltori.reader.text.v1';
export const READER_HIDE_KEY = 'veltori.reader.hide.v1';

export const HISTORY_LIMIT = 30;
/** The reader takes at most this many characters. */
export const READER_LIMIT = 20000;
// A stored text of more code units than two per character cannot be one the reader took.
const READER_LIMIT_UNITS = READER_LIMIT * 2;

const isObject = (v: unknown): boolean => typeof v === 'object' && v !== null && !Array.isArray(v);

// What a stored value must look like to be used; anything else reads as the default.
const FORMS: Record<string, (value: unknown) => boolean> = {
  [FAVS_KEY]: (v) => Array.isArray(v) && v.every((id) => Number.isInteger(id)),
  [HISTORY_KEY]: (v) => Array.isArray(v) && v.every((text) => typeof text === 'string'),
  [THEME_KEY]: (v) => typeof v === 'string',
  [SRS_KEY]: isObject,
  [READER_TEXT_KEY]: (v) => typeof v === 'string' && v.length <= READER_LIMIT_UNITS,
  [READER_HIDE_KEY]: (v) => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 5,
};

function sameKind(value: unknown, fallback: unknown): boolean {
  if (Array.isArray(fallback)) return Array.isArray(value);
  if (isObject(fallback)) return isObject(value);
  return typeof value === typeof fallback;
}

export function readStored<T>(key: string, fallback: T): T {
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return fallback;
  }
  if (!text) return fallback;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return fallback;
  }
  const fits = FORMS[key] ?? ((v: unknown) => sameKind(v, fallback));
  return fits(value) ? (value as T) : fallback;
}

/** Window event telling the user that local data could not be saved; its detail is the text to show. */
export const STORAGE_ERROR_EVENT = 'veltori-storage-error';
export const STORAGE_WRITE_FAILED = '无法保存到本地：存储空间已满或不可写，本次更改关闭后会丢失';

export function announceStorageProblem(message: string): void {
  try {
    window.dispatchEvent(new CustomEvent(STORAGE_ERROR_EVENT, { detail: message }));
  } catch {
    // Nobody to tell.
  }
}

/** How often, at most, a write inside the desktop host asks it to check the storage folder. */
export const HOST_CHECK_MS = 10000;
let lastHostCheck = -Infinity;

// The desktop host's web view keeps writes it cannot save in memory without
// telling the page, so after a write the host probes its storage folder.
function checkHostStorage(): void {
  const host = hostBridge();
  const now = Date.now();
  if (!host || now - lastHostCheck < HOST_CHECK_MS) return;
  lastHostCheck = now;
  host.invoke('storage_status', { probe: true }).then(
    (status) => {
      const { writable, problem } = status as { writable: boolean; problem: string };
      if (!writable) announceStorageProblem(`${STORAGE_WRITE_FAILED}（${problem}）`);
    },
    () => undefined,
  );
}

export function writeStored(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Full or unavailable storage: the value lives on in memory only, and the user is told.
    announceStorageProblem(STORAGE_WRITE_FAILED);
    return;
  }
  checkHostStorage();
}

/** The device id, created and stored on first use; a failure to store it is the caller's. */
export function deviceId(): string {
  let stored: string | null;
  try {
    stored = localStorage.getItem(DEVICE_KEY);
  } catch {
    stored = null;
  }
  if (stored) return stored;
  const random = Math.floor(Math.random() * 36 ** 8).toString(36);
  const id = `dev-app-${random}${Date.now().toString(36)}`;
  localStorage.setItem(DEVICE_KEY, id);
  return id;
}
