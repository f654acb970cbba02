// Loads the WebAssembly engine under node with the fixture and checks one search end to end.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '..', 'tests', 'fixture');
const { default: createVeltoriEngine } = await import(join(here, 'dist', 'veltori-engine.mjs'));

// The page fetches the bytes itself and hands them over, so no MIME check is involved.
const engine = await createVeltoriEngine({ wasmBinary: readFileSync(join(here, 'dist', 'veltori-engine.wasm')) });

function stage(kind, bytes) {
  const address = engine.stagingBuffer(kind, bytes.length);
  engine.HEAPU8.set(bytes, address);
}

let passed = 0;
let failed = 0;
function check(name, fn) {
  try {
    fn();
    passed += 1;
  } catch (error) {
    failed += 1;
    console.error(`FAIL ${name}: ${error.message}`);
  }
}

check('nothing loaded yet', () => {
  assert.equal(engine.search('taberu').idx.length, 0);
  assert.equal(engine.indexOfEntryId(1358280), -1);
  assert.equal(engine.wordOfTheDay(2025, 1, 1), null);
});

check('a broken file is reported', () => {
  stage(0, new TextEncoder().encode('{"entries":'));
  stage(1, readFileSync(join(fixture, 'kanjidic2-lite.json')));
  assert.match(engine.loadStaged(), /word file: not valid JSON/);
});

stage(0, readFileSync(join(fixture, 'jmdict-lite.json')));
stage(1, readFileSync(join(fixture, 'kanjidic2-lite.json')));
const error = engine.loadStaged();

check('loads the fixture', () => {
  assert.equal(error, '');
  assert.deepEqual(engine.storeInfo(), {
    entries: 30, kanji: 30, src: 'Fixture data for engine tests', updated: '2026-12-01', kanjiSrc: 'Fixture kanji data',
  });
});

check('search taberu, read the first entry', () => {
  const hits = engine.search('taberu');
  assert.ok(hits.idx instanceof Int32Array);
  assert.ok(hits.score instanceof Float64Array);
  assert.equal(hits.score[0], 107.68);
  const entry = JSON.parse(engine.entryJson(hits.idx[0]));
  assert.equal(entry.i, 1358280);
  assert.deepEqual(entry.k, ['食べる']);
  assert.equal(engine.indexOfEntryId(1358280), hits.idx[0]);
});

check('segment splits a sentence into words', () => {
  const tokens = engine.segment('食べちゃった。');
  assert.deepEqual(tokens.map((t) => t.text), ['食べちゃった', '。']);
  assert.equal(JSON.parse(engine.entryJson(tokens[0].idx)).i, 1358280);
  assert.equal(tokens[0].base, '食べる');
  assert.equal(tokens[0].end, 6);
  assert.equal(tokens[1].idx, -1);
});

check('English, half-width katakana and chained endings search like the native engine', () => {
  for (const query of ['to eat', 'ﾀﾍﾞﾙ', '食べちゃった']) {
    const hits = engine.search(query);
    assert.ok(hits.idx.length > 0, query);
    assert.equal(JSON.parse(engine.entryJson(hits.idx[0])).i, 1358280, query);
  }
});

check('text functions and deinflection', () => {
  assert.equal(engine.toHiragana('ヴァイオリン'), 'ゔぁいおりん');
  assert.equal(engine.toRomaji('まっちゃ'), 'maccha');
  assert.equal(engine.normalizeQuery(' ＴＡＢＥＲＵ '), 'taberu');
  assert.deepEqual(engine.deinflect('した'), ['する', 'しる', 'す']);
  assert.equal(engine.conjugate('かう', 'v5u')[7].forms[0], 'かおう');
  assert.equal(engine.conjugate('かく', 'v5k')[1].forms[0], 'かいて');
  assert.ok(engine.deinflect('たべちゃった').includes('たべる'));
  assert.equal(engine.kanjiJson('𠮟').startsWith('{"c":"𠮟"'), true);
  assert.equal(engine.wordOfTheDay(2025, 1, 1).idx, (2025 * 372 + 31 + 1) % 30);
});

check('study helpers', () => {
  const idx = engine.indexOfEntryId(1358280);
  const faces = engine.cardFaces(idx, 'cj');
  assert.equal(faces.back.reading, '食べる（たべる · taberu）');
  assert.equal(faces.back.ex.z, '你早饭吃了什么？');
  assert.deepEqual(engine.headword(engine.indexOfEntryId(1157170), ''), { word: 'する', others: ['為る'] });
  assert.deepEqual(engine.headword(engine.indexOfEntryId(1157170), '為る'), { word: '為る', others: [] });
  assert.equal(engine.headword(-1, ''), null);
  assert.equal(engine.glossLine(idx), '吃');
  assert.equal(engine.glossLine(-1), '');
  assert.equal(engine.trimWhiteSpace('\u3000 食べる\t\uFEFF'), '食べる');
  assert.deepEqual(engine.kanjiIn('食べ物と食器𠀋〇'), ['食', '物', '器', '𠀋', '〇']);
  const csv = engine.buildAnkiCsv([idx, 9999]);
  assert.ok(csv.startsWith('\uFEFF表记,读音,罗马字,释义,例句\r\n"食べる"'));
});

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
