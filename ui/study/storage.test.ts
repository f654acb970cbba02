import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  DEVICE_KEY,
  FAVS_KEY,
  HISTORY_KEY,
  SRS_KEY,
  STORAGE_ERROR_EVENT,
  STORAGE_WRITE_FAILED,
  THEME_KEY,
  deviceId,
  readStored,
  writeStored,
} from './storage';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('readStored', () => {
  it.each([
    [FAVS_KEY, null, []],
    [FAVS_KEY, '', []],
    [FAVS_KEY, 'not json', []],
    [FAVS_KEY, 'null', []],
    [FAVS_KEY, '{"a":1}', []],
    [FAVS_KEY, '[1,"2"]', []],
    [FAVS_KEY, '[1.5]', []],
    [FAVS_KEY, '[3,1,2]', [3, 1, 2]],
    [FAVS_KEY, '[]', []],
    [HISTORY_KEY, '["寿司",1]', []],
    [HISTORY_KEY, '"寿司"', []],
    [HISTORY_KEY, '["寿司","taberu"]', ['寿司', 'taberu']],
    [THEME_KEY, 'dark', 'auto'],
    [THEME_KEY, '"dark"', 'dark'],
    [THEME_KEY, '"purple"', 'purple'],
    [THEME_KEY, '["dark"]', 'auto'],
    [SRS_KEY, '[]', {}],
    [SRS_KEY, 'null', {}],
    [SRS_KEY, '{"1358280":{"reps":1,"lapses":0,"dueAt":5}}', { 1358280: { reps: 1, lapses: 0, dueAt: 5 } }],
  ])('%s holding %j reads as %j', (key, stored, expected) => {
    if (stored !== null) localStorage.setItem(key, stored);
    const fallback = key === FAVS_KEY || key === HISTORY_KEY ? [] : key === THEME_KEY ? 'auto' : {};
    expect(readStored(key, fallback)).toEqual(expected);
  });

  it('falls back when storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readStored(FAVS_KEY, [])).toEqual([]);
  });
});

describe('writeStored', () => {
  it('writes compact JSON with literal non-ASCII text', () => {
    writeStored(HISTORY_KEY, ['寿司', 'a b']);
    expect(localStorage.getItem(HISTORY_KEY)).toBe('["寿司","a b"]');
  });

  it('does not throw on a full storage, and tells the user', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const told: string[] = [];
    const listener = (e: Event) => told.push((e as CustomEvent).detail);
    window.addEventListener(STORAGE_ERROR_EVENT, listener);
    expect(() => writeStored(FAVS_KEY, [1])).not.toThrow();
    window.removeEventListener(STORAGE_ERROR_EVENT, listener);
    expect(told).toEqual([STORAGE_WRITE_FAILED]);
  });
});

describe('writeStored inside the desktop host', () => {
  afterEach(() => {
    delete (window as { __VELTORI__?: unknown }).__VELTORI__;
  });

  it('asks the host to check its folder after a write, at most once in a while, and tells a failure', async () => {
    const invoke = vi
      .fn()
      .mockResolvedValue({ writable: false, problem: '/data: No space left on device', setAside: [] });
    (window as { __VELTORI__?: unknown }).__VELTORI__ = { invoke };
    const told: string[] = [];
    const listener = (e: Event) => told.push((e as CustomEvent).detail);
    window.addEventListener(STORAGE_ERROR_EVENT, listener);
    writeStored(FAVS_KEY, [1]);
    writeStored(FAVS_KEY, [1, 2]);
    await vi.waitFor(() => expect(told).toHaveLength(1));
    window.removeEventListener(STORAGE_ERROR_EVENT, listener);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('storage_status', { probe: true });
    expect(told[0]).toBe(`${STORAGE_WRITE_FAILED}（/data: No space left on device）`);
  });
});

describe('deviceId', () => {
  it('is created once, in its URL-safe form, and kept', () => {
    const id = deviceId();
    expect(id).toMatch(/^dev-app-[0-9a-z]{1,8}[0-9a-z]{8}$/);
    expect(localStorage.getItem(DEVICE_KEY)).toBe(id);
    expect(deviceId()).toBe(id);
  });

  it('reports a failure to store a new id', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => deviceId()).toThrow('quota');
  });
});
