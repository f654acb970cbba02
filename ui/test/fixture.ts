// Test helpers: the real WebAssembly engine on the engine's small fixture data,
// reached through a stubbed fetch.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { vi } from 'vitest';
import { startEngine } from '../engine/engine';
import { KANJI_FILE, WORD_FILE, loadDictionary } from '../dictionary/load';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const root = (path: string) => join(repo, path);

export const fixtureWord = readFileSync(root('engine/tests/fixture/jmdict-lite.json'));
export const fixtureKanji = readFileSync(root('engine/tests/fixture/kanjidic2-lite.json'));

export function startTestEngine() {
  return startEngine(readFileSync(root('engine/wasm/dist/veltori-engine.wasm')));
}

export interface Served {
  status?: number;
  body: Uint8Array | string;
  /** Chunk sizes; one chunk when absent. */
  chunks?: number[];
  /** Send a Content-Length header (default yes). */
  length?: boolean;
}

function toBytes(body: Uint8Array | string): Uint8Array {
  return typeof body === 'string' ? new TextEncoder().encode(body) : new Uint8Array(body);
}

export function respond({ status = 200, body, chunks, length = true }: Served): Response {
  const bytes = toBytes(body);
  const sizes = chunks ?? [bytes.length];
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      let at = 0;
      for (const size of sizes) {
        controller.enqueue(bytes.slice(at, at + size));
        at += size;
      }
      if (at < bytes.length) controller.enqueue(bytes.slice(at));
      controller.close();
    },
  });
  const headers = new Headers();
  if (length) headers.set('content-length', String(bytes.length));
  return new Response(stream, { status, headers });
}

/** Stubs fetch with one answer per path. */
export function serve(files: Record<string, Served | (() => Promise<Response>)>) {
  const fetchMock = vi.fn(async (input: RequestInfo | URL) => {
    const file = files[String(input)];
    if (!file) return new Response('', { status: 404 });
    return typeof file === 'function' ? file() : respond(file);
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

/** Loads the fixture pair into the engine. */
export async function loadFixture() {
  await startTestEngine();
  serve({ [WORD_FILE]: { body: fixtureWord }, [KANJI_FILE]: { body: fixtureKanji } });
  const store = await loadDictionary();
  vi.unstubAllGlobals();
  return store;
}
