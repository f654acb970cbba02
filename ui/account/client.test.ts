// The account client against the real account service on loopback.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { EMAIL_KEY, DEVICE_KEY } from '../study/storage';
import {
  ApiError,
  apiListFavorites,
  apiLogin,
  apiLogout,
  apiRegister,
  apiRequest,
  apiToggleFavorite,
  isLoggedIn,
  mergeLocalFavorites,
  passwordLongEnough,
  resetAccountClient,
  restoreSession,
  storedEmail,
} from './client';

const server =
  process.env.VELTORI_ACCOUNT_SERVICE ??
  join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'server', 'veltori-account');
const haveServer = existsSync(server);
const missing = `the account service is not built (${server}): cmake --build build --target veltori-account`;
// scripts/test builds it first; a unit run without the native build says why these tests skip.
if (!haveServer && process.env.CI) throw new Error(missing);
if (!haveServer) console.warn(`account client tests skipped: ${missing}`);

let child: ChildProcess;
let base = '';
let dir = '';
let cookies = new Map<string, string>();
let requests: Array<{ url: string; method: string; contentType: string | null }> = [];
const realFetch = globalThis.fetch;
// Every request here gives up after 10 s rather than hang the run.
const timedFetch = (input: RequestInfo | URL, init: RequestInit = {}) =>
  realFetch(input, { ...init, signal: AbortSignal.timeout(10000) });

// The web view keeps the service's cookies; here a small jar stands in for it.
async function browserFetch(input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> {
  const url = String(input);
  const headers = new Headers(init.headers);
  requests.push({ url, method: init.method ?? 'GET', contentType: headers.get('Content-Type') });
  if (cookies.size) headers.set('Cookie', [...cookies].map(([k, v]) => `${k}=${v}`).join('; '));
  const response = await timedFetch(base + url, { ...init, headers });
  for (const line of response.headers.getSetCookie()) {
    const [pair, ...attributes] = line.split(';');
    const [name, value] = pair.split('=');
    if (attributes.some((a) => a.trim().toLowerCase() === 'max-age=0')) cookies.delete(name);
    else cookies.set(name, value);
  }
  return response;
}

// What one device keeps: its storage and the service's cookies.
interface Device {
  storage: Record<string, string>;
  cookies: Map<string, string>;
}

function newDevice(): Device {
  return { storage: {}, cookies: new Map() };
}

// Puts the device in the page's place, then runs its steps; what it stored is kept for next time.
async function on<T>(device: Device, steps: () => Promise<T>): Promise<T> {
  localStorage.clear();
  for (const [key, value] of Object.entries(device.storage)) localStorage.setItem(key, value);
  cookies = device.cookies;
  resetAccountClient('');
  try {
    return await steps();
  } finally {
    device.storage = { ...localStorage };
  }
}

describe.skipIf(!haveServer)(
  haveServer ? 'account client with the real service' : `account client (skipped: ${missing})`,
  () => {
    beforeAll(async () => {
      dir = mkdtempSync(join(tmpdir(), 'veltori-client-'));
      child = spawn(server, [
        '--db',
        join(dir, 'a.db'),
        '--listen',
        '127.0.0.1:0',
        '--allow-origin',
        'http://app.test',
        '--hash-cost',
        'min',
      ]);
      base = await new Promise<string>((resolve, reject) => {
        child.stdout!.on('data', (chunk: Buffer) => {
          const match = /listening on (\S+)/.exec(chunk.toString());
          if (match) resolve(match[1]);
        });
        child.on('exit', (code) => reject(new Error(`account service exited with ${code}`)));
      });
    });
    afterAll(() => {
      child?.kill();
      rmSync(dir, { recursive: true, force: true });
    });
    beforeEach(() => {
      localStorage.clear();
      cookies = new Map();
      requests = [];
      resetAccountClient('');
      vi.stubGlobal('fetch', browserFetch);
    });

    it('registers, restores the session, syncs favorites and signs out', async () => {
      const answer = await apiRegister('Mei@Example.org', 'password1');
      expect(answer.user.email).toBe('Mei@Example.org');
      expect(answer.merged).toBe(0);
      expect(isLoggedIn()).toBe(true);
      expect(storedEmail()).toBe('Mei@Example.org');
      expect(localStorage.getItem(DEVICE_KEY)).toMatch(/^dev-app-[0-9a-z]+$/);

      expect(await apiToggleFavorite(1358280)).toEqual([1358280]);
      expect(await apiToggleFavorite(1405800)).toEqual([1405800, 1358280]);
      expect(await apiListFavorites()).toEqual([1405800, 1358280]);
      expect(await restoreSession()).toBe('Mei@Example.org');

      // Every request carries the JSON content type, bodiless GETs too.
      expect(requests.every((r) => r.contentType === 'application/json')).toBe(true);
      expect(requests.some((r) => r.method === 'GET')).toBe(true);

      await apiLogout();
      expect(isLoggedIn()).toBe(false);
      expect(storedEmail()).toBeNull();
      // Signed out: the favorites calls ask nothing.
      requests = [];
      expect(await apiToggleFavorite(1)).toBeNull();
      expect(await apiListFavorites()).toBeNull();
      expect(requests).toHaveLength(0);
    });

    it('turns refusals into errors with their codes', async () => {
      await apiRegister('lin@example.org', 'password1');
      await apiLogout();
      const refusals: Array<[() => Promise<unknown>, string]> = [
        [() => apiRegister('lin@example.org', 'password2'), 'email-taken'],
        [() => apiRegister('new@example.org', 'short'), 'weak-password'],
        [() => apiLogin('lin@example.org', 'wrong password'), 'bad-credentials'],
      ];
      for (const [call, code] of refusals) {
        const error = await call().catch((e: unknown) => e);
        expect(error).toBeInstanceOf(ApiError);
        expect((error as ApiError).code).toBe(code);
        expect((error as ApiError).message).toBe(code);
        expect(isLoggedIn()).toBe(false);
        expect(storedEmail()).toBeNull();
      }
      const signedIn = await apiLogin('LIN@example.org', 'password1');
      expect(signedIn.user.email).toBe('lin@example.org');
      expect(storedEmail()).toBe('lin@example.org');
    });

    it('restoreSession without a session signs out; the service saying nothing keeps the account', async () => {
      localStorage.setItem(EMAIL_KEY, 'kept@example.org');
      resetAccountClient('');
      expect(isLoggedIn()).toBe(true);
      expect(await restoreSession()).toBeNull();
      expect(isLoggedIn()).toBe(false);
      expect(storedEmail()).toBeNull();

      localStorage.setItem(EMAIL_KEY, 'kept@example.org');
      resetAccountClient('http://127.0.0.1:9'); // nothing listens there
      vi.stubGlobal('fetch', timedFetch);
      expect(await restoreSession()).toBe('kept@example.org');
      expect(storedEmail()).toBe('kept@example.org');
    });

    it('signing out without a connection still signs out here, then reports the failure', async () => {
      await apiRegister('zhao@example.org', 'password1');
      resetAccountClient('http://127.0.0.1:9');
      vi.stubGlobal('fetch', timedFetch);
      await expect(apiLogout()).rejects.toThrow();
      expect(isLoggedIn()).toBe(false);
      expect(storedEmail()).toBeNull();
    });

    it('merges local favorites into the account instead of losing them', async () => {
      await apiRegister('qian@example.org', 'password1');
      await apiToggleFavorite(5);
      const merged = await mergeLocalFavorites([3, 5, 4]);
      expect(merged.added).toBe(2);
      expect(merged.list).toEqual([3, 4, 5]);
    });

    it('a sign-in keeps what was starred here and brings back nothing removed on another device', async () => {
      const [a, b] = [newDevice(), newDevice()];
      await on(a, async () => {
        await apiRegister('sun@example.org', 'password1');
        await apiToggleFavorite(10);
        await apiToggleFavorite(20);
      });
      let localB = await on(b, async () => {
        const merged = await mergeLocalFavorites([]);
        expect(merged.list).toBeNull(); // not signed in yet
        await apiLogin('sun@example.org', 'password1');
        return (await mergeLocalFavorites([])).list!;
      });
      expect(localB).toEqual([20, 10]);
      await on(b, () => apiLogout());
      localB = [30, ...localB]; // starred on B while signed out
      await on(a, () => apiToggleFavorite(10));
      const merged = await on(b, async () => {
        await apiLogin('sun@example.org', 'password1');
        return mergeLocalFavorites(localB);
      });
      expect(merged).toEqual({ list: [30, 20], added: 1 });
      expect(await on(a, () => apiListFavorites())).toEqual([30, 20]);
    });

    it('a favorite removed here while signed out stays removed after signing in, everywhere', async () => {
      const [a, b] = [newDevice(), newDevice()];
      await on(a, async () => {
        await apiRegister('li@example.org', 'password1');
        await apiToggleFavorite(1);
        await apiToggleFavorite(2);
        await apiLogout();
      });
      // Removed on A while signed out: A now holds only 2.
      const merged = await on(a, async () => {
        await apiLogin('li@example.org', 'password1');
        return mergeLocalFavorites([2]);
      });
      expect(merged).toEqual({ list: [2], added: 0 });
      const onB = await on(b, async () => {
        await apiLogin('li@example.org', 'password1');
        return (await mergeLocalFavorites([])).list;
      });
      expect(onB).toEqual([2]);
    });

    it('a device that never synced with the account sends all its favorites', async () => {
      const [a, b] = [newDevice(), newDevice()];
      await on(a, async () => {
        await apiRegister('zhou@example.org', 'password1');
        await apiToggleFavorite(7);
        await apiToggleFavorite(7); // removed again
      });
      // B synced only with another account, so nothing tells it 7 was removed from this one.
      const merged = await on(b, async () => {
        await apiRegister('wu@example.org', 'password1');
        await apiToggleFavorite(7);
        await apiLogout();
        await apiLogin('zhou@example.org', 'password1');
        return mergeLocalFavorites([7]);
      });
      expect(merged).toEqual({ list: [7], added: 1 });
    });

    it('counts the shortest password in code points, as the service does', async () => {
      // Four astral characters are eight UTF-16 units but four code points. Refused sign-ups do
      // not count against the address's sign-up limit; the one accepted does.
      const cases: Array<[string, boolean]> = [
        ['密码密码密码密', false],
        ['😀😀😀😀', false],
        ['😀😀😀😀😀😀😀😀', true],
      ];
      for (const [password, long] of cases) {
        expect(passwordLongEnough(password)).toBe(long);
        const answer = await apiRegister(`pw${password.length}@example.org`, password).then(
          () => 'ok',
          (e: ApiError) => e.code,
        );
        expect(answer).toBe(long ? 'ok' : 'weak-password');
      }
    });
  },
);

describe('apiRequest answers without the service', () => {
  beforeEach(() => resetAccountClient(''));
  const answer = (status: number, body: string) => vi.fn(async () => new Response(body, { status }));

  it.each([
    [401, '{"error":"bad-credentials"}', 'bad-credentials', 'bad-credentials'],
    [500, '', '500', undefined],
    [502, '<html>', '502', undefined],
    [400, '[1]', '400', undefined],
  ])('status %i with body %j fails with message %s', async (status, body, message, code) => {
    vi.stubGlobal('fetch', answer(status, body));
    const error = (await apiRequest('/api/auth/login', { method: 'POST', body: {} }).catch((e) => e)) as ApiError;
    expect(error.message).toBe(message);
    expect(error.code).toBe(code);
  });

  it('a success with a body that is not JSON reads as an empty object', async () => {
    vi.stubGlobal('fetch', answer(200, 'ok'));
    expect(await apiRequest('/api/auth/me')).toEqual({});
  });

  it('a favorites answer with authed false leaves the flag alone', async () => {
    localStorage.setItem(EMAIL_KEY, 'a@b.c');
    resetAccountClient('');
    vi.stubGlobal('fetch', answer(200, '{"authed":false,"favorites":[]}'));
    expect(await apiToggleFavorite(1)).toBeNull();
    expect(await apiListFavorites()).toBeNull();
    expect(isLoggedIn()).toBe(true);
  });
});
