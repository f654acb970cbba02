// The account service client: one request function, six operations and the logged-in flag.
// Cookies set by the service carry the login; nothing here keeps credentials.
import { EMAIL_KEY, SYNCED_KEY, deviceId, readStored, writeStored } from '../study/storage';
import { inDesktopHost } from '../platform/platform';

/** Build setting: the service's HTTPS origin, used inside the desktop host. */
const CONFIGURED_ORIGIN: string = import.meta.env?.VITE_ACCOUNT_SERVICE_ORIGIN ?? '';

let origin: string | null = null;
let loggedIn: boolean | null = null;

/** Decided once: the configured origin in the desktop host, else the page's own origin. */
export function accountServiceOrigin(): string {
  if (origin === null) origin = inDesktopHost() ? CONFIGURED_ORIGIN : '';
  return origin;
}

/**
 * Whether there is a service to sign in to. Inside the desktop host that is the build
 * setting; a page in a browser is served together with its service.
 */
export function accountServiceConfigured(): boolean {
  return !inDesktopHost() || accountServiceOrigin() !== '';
}

/** Forgets the decided origin and flag (tests, and nothing else). */
export function resetAccountClient(originOverride: string | null = null): void {
  origin = originOverride;
  loggedIn = null;
}

/**
 * The shortest password the service takes, counted in code points as the service counts
 * them (MIN_PASSWORD_CODE_POINTS in server/src/credentials.h; client.test.ts checks the two
 * agree against the real service).
 */
export const MIN_PASSWORD_CODE_POINTS = 8;

export function passwordLongEnough(password: string): boolean {
  return [...password].length >= MIN_PASSWORD_CODE_POINTS;
}

export class ApiError extends Error {
  constructor(
    message: string,
    readonly code?: string,
  ) {
    super(message);
    this.name = 'ApiError';
  }
}

export interface AuthResponse {
  user: { email: string };
  merged?: number;
  [member: string]: unknown;
}

type Json = Record<string, unknown>;

function readEmail(): string | null {
  try {
    return localStorage.getItem(EMAIL_KEY);
  } catch {
    return null;
  }
}

function writeEmail(email: string | null): void {
  try {
    if (email === null) localStorage.removeItem(EMAIL_KEY);
    else localStorage.setItem(EMAIL_KEY, email);
  } catch {
    // Storage unavailable: the flag in memory still holds for this run.
  }
}

export function storedEmail(): string | null {
  return readEmail();
}

export function isLoggedIn(): boolean {
  if (loggedIn === null) loggedIn = !!readEmail();
  return loggedIn;
}

/** A service that has not answered by then counts as a network failure, so no button waits forever. */
export const REQUEST_TIMEOUT_MS = 20_000;

export async function apiRequest(path: string, options: { method?: string; body?: unknown } = {}): Promise<Json> {
  const response = await fetch(accountServiceOrigin() + path, {
    method: options.method ?? 'GET',
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
    credentials: 'include',
    headers: { 'Content-Type': 'application/json' },
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
  });
  let data: Json = {};
  try {
    const parsed: unknown = await response.json();
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) data = parsed as Json;
  } catch {
    // An empty or non-JSON body reads as an empty object.
  }
  if (response.status < 200 || response.status > 299) {
    const code = data.error === undefined || data.error === null ? undefined : String(data.error);
    throw new ApiError(code ?? String(response.status), code);
  }
  return data;
}

export async function restoreSession(): Promise<string | null> {
  try {
    const data = await apiRequest('/api/auth/me');
    const user = data.user as { email?: unknown } | null | undefined;
    if (user && typeof user === 'object') {
      loggedIn = true;
      writeEmail(String(user.email ?? ''));
      return String(user.email ?? '');
    }
    loggedIn = false;
    writeEmail(null);
    return null;
  } catch {
    return storedEmail();
  }
}

async function authenticate(path: string, email: string, password: string): Promise<AuthResponse> {
  const data = (await apiRequest(path, {
    method: 'POST',
    body: { email, password, deviceId: deviceId() },
  })) as AuthResponse;
  loggedIn = true;
  // The address the service holds, not the one typed.
  writeEmail(String(data.user?.email ?? ''));
  return data;
}

export function apiRegister(email: string, password: string): Promise<AuthResponse> {
  return authenticate('/api/auth/register', email, password);
}

export function apiLogin(email: string, password: string): Promise<AuthResponse> {
  return authenticate('/api/auth/login', email, password);
}

export async function apiLogout(): Promise<void> {
  try {
    await apiRequest('/api/auth/logout', { method: 'POST' });
  } finally {
    // Signed out on this device whatever the service said.
    loggedIn = false;
    writeEmail(null);
  }
}

/** The account's list as this device last saw it, so a sign-in can tell local additions apart. */
interface SyncedList {
  account: string;
  favorites: number[];
}

function syncedFavorites(account: string | null): number[] {
  const synced = readStored<Partial<SyncedList>>(SYNCED_KEY, {});
  if (account === null || synced.account !== account || !Array.isArray(synced.favorites)) return [];
  return synced.favorites.filter((id) => Number.isInteger(id));
}

function favoritesOf(data: Json): number[] | null {
  if (data.authed !== true || !Array.isArray(data.favorites)) return null;
  const list = data.favorites.filter((id): id is number => Number.isInteger(id));
  const account = readEmail();
  if (account !== null) writeStored(SYNCED_KEY, { account, favorites: list } satisfies SyncedList);
  return list;
}

export async function apiListFavorites(): Promise<number[] | null> {
  if (!isLoggedIn()) return null;
  try {
    return favoritesOf(await apiRequest(`/api/favorites?deviceId=${deviceId()}`));
  } catch {
    return null;
  }
}

export async function apiToggleFavorite(entryId: number): Promise<number[] | null> {
  if (!isLoggedIn()) return null;
  try {
    return favoritesOf(await apiRequest('/api/favorites', { method: 'POST', body: { deviceId: deviceId(), entryId } }));
  } catch {
    return null;
  }
}

/**
 * After signing in: sends a toggle for every local favorite the account lacks and this device
 * did not see in the account when it last synced with it, so none starred here is lost and
 * none removed on another device comes back (a device that never synced with the account
 * sends all). Likewise it removes from the account what this device saw there and no longer
 * holds (removed here while signed out), so that does not come back either. Returns the
 * account's final list with how many were added (null list on failure).
 */
export async function mergeLocalFavorites(local: number[]): Promise<{ list: number[] | null; added: number }> {
  const seen = new Set(syncedFavorites(readEmail()));
  let list = await apiListFavorites();
  if (!list) return { list: null, added: 0 };
  let added = 0;
  for (const id of [...local].reverse()) {
    if (list.includes(id) || seen.has(id)) continue;
    const next = await apiToggleFavorite(id);
    if (!next) return { list: null, added };
    list = next;
    added += 1;
  }
  const here = new Set(local);
  for (const id of list.filter((id) => seen.has(id) && !here.has(id))) {
    const next = await apiToggleFavorite(id);
    if (!next) return { list: null, added };
    list = next;
  }
  return { list, added };
}
