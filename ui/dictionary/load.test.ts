import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { fixtureKanji, fixtureWord, respond, serve, startTestEngine } from '../test/fixture';
import {
  KANJI_FILE,
  WORD_FILE,
  currentStore,
  entryAt,
  fetchJsonWithProgress,
  indexOfEntryId,
  loadDictionary,
} from './load';

beforeAll(() => startTestEngine());
afterEach(() => vi.unstubAllGlobals());

describe('fetchJsonWithProgress', () => {
  it.each([
    [
      'with Content-Length',
      true,
      [
        [4, 10],
        [8, 10],
        [10, 10],
      ],
    ],
    [
      'without Content-Length',
      false,
      [
        [4, 0],
        [8, 0],
        [10, 0],
      ],
    ],
  ])('streams %s', async (_, length, reports) => {
    serve({ './a.json': { body: '{"a":"xy"}', chunks: [4, 4, 2], length } });
    const seen: number[][] = [];
    expect(await fetchJsonWithProgress('./a.json', (r, t) => seen.push([r, t]))).toEqual({ a: 'xy' });
    expect(seen).toEqual(reports);
  });

  it('reads a Content-Length that is not a number as 0', async () => {
    vi.stubGlobal('fetch', async () => new Response('[1]', { headers: { 'content-length': 'lots' } }));
    const seen: number[] = [];
    await fetchJsonWithProgress('./x', (_, total) => seen.push(total));
    expect(seen).toEqual([0]);
  });

  it('joins a character split across chunks, drops a BOM and replaces malformed bytes', async () => {
    const bytes = new Uint8Array([
      0xef,
      0xbb,
      0xbf,
      ...new TextEncoder().encode('["食"'),
      0x2c,
      0x22,
      0xff,
      0x22,
      0x5d,
    ]);
    serve({ './b.json': { body: bytes, chunks: [5, 1, 1] } });
    expect(await fetchJsonWithProgress('./b.json', () => {})).toEqual(['食', '\uFFFD']);
  });

  it('reads the whole body without a callback', async () => {
    serve({ './c.json': { body: '{"n":1}', chunks: [2, 2, 3] } });
    expect(await fetchJsonWithProgress('./c.json')).toEqual({ n: 1 });
  });

  it('fails with the path and status', async () => {
    serve({ './d.json': { status: 503, body: '' } });
    await expect(fetchJsonWithProgress('./d.json')).rejects.toThrow('./d.json: HTTP 503');
  });

  it("fails with the parser's message on bad JSON", async () => {
    serve({ './e.json': { body: '{"a":' } });
    await expect(fetchJsonWithProgress('./e.json')).rejects.toThrow(SyntaxError);
  });
});

describe('loadDictionary', () => {
  it('reports both bands as chunks interleave, then publishes the store', async () => {
    // The word file waits for the kanji file's first chunk so the reports interleave.
    let release!: () => void;
    const kanjiStarted = new Promise<void>((r) => (release = r));
    serve({
      [WORD_FILE]: async () => {
        await kanjiStarted;
        return respond({ body: fixtureWord, chunks: [2000, 2000] });
      },
      [KANJI_FILE]: async () => {
        release();
        return respond({ body: fixtureKanji, chunks: [1000, 1000] });
      },
    });
    const reports: [number, string][] = [];
    const store = await loadDictionary((pct, label) => reports.push([Math.round(pct), label]));
    expect(reports).toContainEqual([Math.round((2000 / fixtureWord.length) * 90), '加载词条数据']);
    expect(reports).toContainEqual([90 + Math.round((1000 / fixtureKanji.length) * 10), '加载汉字数据']);
    expect(reports.at(-1)?.[0]).toBeLessThanOrEqual(100);
    const bands = reports.map(([pct]) => (pct >= 90 ? 'k' : 'w')).join('');
    expect(bands).toMatch(/k.*w/);
    expect(store).toBe(currentStore());
    expect(store.entryCount).toBe(30);
    expect(store.kanjiCount).toBe(30);
    expect(store.meta).toEqual({
      src: 'Fixture data for engine tests',
      updated: '2026-12-01',
      kanjiSrc: 'Fixture kanji data',
    });
    expect(store.kanji('日')?.m).toEqual(['day (later record)']);
    expect(store.kanji('𠮟')?.s).toBe(5);
    expect(store.kanji('猫')).toBeNull();
  });

  it('reports 0 and 90 for every chunk without Content-Length', async () => {
    serve({
      [WORD_FILE]: { body: fixtureWord, chunks: [100, 100], length: false },
      [KANJI_FILE]: { body: fixtureKanji, chunks: [100], length: false },
    });
    const reports: string[] = [];
    await loadDictionary((pct, label) => reports.push(`${pct} ${label}`));
    expect(new Set(reports)).toEqual(new Set(['0 加载词条数据', '90 加载汉字数据']));
  });

  it('shares one object per record and maps ids to indexes', async () => {
    serve({ [WORD_FILE]: { body: fixtureWord }, [KANJI_FILE]: { body: fixtureKanji } });
    await loadDictionary();
    const idx = indexOfEntryId(1358280);
    expect(entryAt(idx).k).toEqual(['食べる']);
    expect(entryAt(idx)).toBe(entryAt(idx));
    expect(indexOfEntryId(42)).toBe(-1);
  });

  it.each([
    ['a kanji file answering 404', { [KANJI_FILE]: { status: 404, body: '' } }, './data/kanjidic2-lite.json: HTTP 404'],
    ['a word file that is not JSON', { [WORD_FILE]: { body: '{"entries":' } }, /not valid JSON/],
    ['a word file without entries', { [WORD_FILE]: { body: '{"v":1}' } }, /entries/],
  ])('fails on %s and keeps the previous store', async (_, override, message) => {
    serve({ [WORD_FILE]: { body: fixtureWord }, [KANJI_FILE]: { body: fixtureKanji }, ...override });
    const before = currentStore();
    await expect(loadDictionary()).rejects.toThrow(message);
    expect(currentStore()).toBe(before);
  });

  it('fails at once with the first failure, without waiting for the other file', async () => {
    serve({ [WORD_FILE]: () => new Promise<Response>(() => {}), [KANJI_FILE]: { status: 500, body: '' } });
    await expect(loadDictionary()).rejects.toThrow('./data/kanjidic2-lite.json: HTTP 500');
  });

  it('loads an empty word file: no entries, no ids', async () => {
    serve({
      [WORD_FILE]: { body: '{"v":1,"src":"s","updated":"u","entries":[]}' },
      [KANJI_FILE]: { body: fixtureKanji },
    });
    const store = await loadDictionary();
    expect(store.entryCount).toBe(0);
    expect(indexOfEntryId(1358280)).toBe(-1);
  });
});
