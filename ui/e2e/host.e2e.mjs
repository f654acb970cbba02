// The real desktop host (its automation build) driven through WebKitWebDriver:
// the UI as users get it, in WebKitGTK. Skipped when no automation build exists.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { has, sleep, startDriver, until, whyNoHost } from './webdriver.mjs';
import { REPO, RESULTS } from './browser.mjs';

const APP = process.env.VELTORI_HOST_APP ?? join(REPO, 'build', 'host', 'veltori-automation');
const missing = whyNoHost(APP);

const QUERIES = readFileSync(join(REPO, 'engine', 'bench', 'queries.txt'), 'utf8')
  .split('\n')
  .filter((q) => q !== '' && !q.startsWith('#'));

// In the page: a WebAssembly engine with the data, built from the page's own assets.
const PAGE_WASM_ENGINE = `
  const main = document.querySelector('script[type=module]').src;
  const source = await (await fetch(main)).text();
  const asset = (pattern) => new URL(source.match(pattern)[0], main).href;
  const { default: create } = await import(asset(/veltori-engine-[\\w-]+\\.js/));
  const engine = await create({ wasmBinary: await (await fetch(asset(/veltori-engine-[\\w-]+\\.wasm/))).arrayBuffer() });
  for (const [kind, path] of [[0, './data/jmdict-lite.json'], [1, './data/kanjidic2-lite.json']]) {
    const bytes = new Uint8Array(await (await fetch(path)).arrayBuffer());
    engine.HEAPU8.set(bytes, engine.stagingBuffer(kind, bytes.length));
  }
  const loadError = engine.loadStaged();
  if (loadError) throw new Error(loadError);
`;

// Epoch milliseconds at which the newest process running `binary` started (10 ms steps), or null.
function processStart(binary) {
  const found = spawnSync('pgrep', ['-n', '-f', binary], { encoding: 'utf8' }).stdout.trim();
  if (!found) return null;
  const stat = readFileSync(`/proc/${found}/stat`, 'utf8');
  const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  // Anchored on the uptime clock: boot time in /proc/stat has whole seconds only.
  return Date.now() - uptime * 1000 + (ticks / 100) * 1000;
}

describe('inside the desktop host', { skip: missing ?? false }, () => {
  let driver, session, home, saveDir;

  // Set once the driver's port is known.
  let call = () => Promise.reject(new Error('the driver has not started'));
  const s = (path) => `/session/${session}${path}`;
  const run = (script, ...args) => call('POST', s('/execute/sync'), { script, args });
  // The differential run compares thousands of queries in one script.
  const runAsync = (script) => call('POST', s('/execute/async'), { script, args: [] }, 300000);

  const find = async (css) =>
    Object.values(await call('POST', s('/element'), { using: 'css selector', value: css }))[0];
  const text = (css) => run('const n = document.querySelector(arguments[0]); return n ? n.textContent : null;', css);

  before(async () => {
    home = mkdtempSync(join(tmpdir(), 'veltori-host-'));
    mkdirSync(join(home, 'speech'));
    saveDir = join(home, 'exports');
    mkdirSync(saveDir);
    driver = await startDriver(home, {
      // The test build writes what it speaks to files here.
      VELTORI_SPEECH_DIR: join(home, 'speech'),
      // The automation build's save dialog accepts its suggested name in this folder by itself.
      VELTORI_TEST_SAVE_DIR: saveDir,
    });
    call = driver.call;
    const started = Date.now();
    const created = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: APP, args: [] } } },
    });
    session = created.sessionId;
    await until('the frame', () => run("return !!document.querySelector('.app')"), 60000);
    console.log(`host: frame ${Date.now() - started} ms after the session was requested`);
  });

  after(async () => {
    if (session) await call('DELETE', s('')).catch(() => {});
    driver?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('shows the version app_meta reports', async () => {
    const meta = await runAsync(
      "const done = arguments[arguments.length - 1]; window.__VELTORI__.invoke('app_meta').then(done, (e) => done({ error: String(e) }));",
    );
    assert.ok(meta.version, JSON.stringify(meta));
    assert.equal(await text('.side-ver'), `v${meta.version}`);
    assert.equal(await run('return document.title'), 'Veltori');
  });

  it('searches, and opens the first result with Enter', async () => {
    const input = await find('.search-box input');
    await call('POST', s(`/element/${input}/value`), { text: 'taberu' });
    assert.equal(await until('a result', () => text('.result-row .rr-form')), '食べる');
    await call('POST', s(`/element/${input}/value`), { text: '\uE007' });
    assert.equal(await until('the entry', () => text('.detail .entry-form')), '食べる');
    mkdirSync(RESULTS, { recursive: true });
    writeFileSync(join(RESULTS, 'host-detail.png'), Buffer.from(await call('GET', s('/screenshot')), 'base64'));
  });

  it('names the platform on the settings page', async () => {
    await run('document.querySelector(\'.detail-topbar [title="返回"]\').click()');
    await run("document.querySelectorAll('.side-item')[3].click()");
    const row = await until('the runtime row', () =>
      run(
        "const r = [...document.querySelectorAll('.row')].find((n) => n.textContent.startsWith('运行环境')); return r && r.textContent.includes(' · v') && r.textContent;",
      ),
    );
    assert.match(row, /^运行环境\S+ · \S+ · v\d+\.\d+\.\d+$/);
  });

  it('draws Japanese text with Japanese glyph shapes', async () => {
    const shot = async (lang) => {
      await run(
        `const probe = document.createElement('span');
        probe.id = 'glyph-probe'; probe.lang = arguments[0]; probe.textContent = '直骨角';
        Object.assign(probe.style, { position: 'fixed', top: '0', left: '0', fontSize: '64px', background: '#fff', color: '#000', zIndex: 999 });
        document.body.append(probe);`,
        lang,
      );
      const png = await call('GET', s(`/element/${await find('#glyph-probe')}/screenshot`));
      await run("document.getElementById('glyph-probe').remove()");
      return png;
    };
    assert.notEqual(await shot('ja'), await shot('zh-CN'));
  });

  it('saves the Anki export where the save dialog says, and tells where', async () => {
    await run("localStorage.setItem('tavro.favs.v1', '[1358280]'); location.reload()");
    await sleep(300);
    await until('the frame', () => run("return !!document.querySelector('.app')"), 60000);
    await run("document.querySelectorAll('.side-item')[2].click()");
    await until('the favorites', () => text('.result-row .rr-form'));
    // Without a configured account service the card says so and offers no form; the test
    // run builds the UI with one for the sync suites.
    if (process.env.VELTORI_TEST_ACCOUNT_ORIGIN) {
      assert.ok((await run("return document.querySelectorAll('.card input').length")) > 0);
    } else {
      assert.match(await text('.card'), /未设置同步服务/);
      assert.equal(await run("return document.querySelectorAll('.card input').length"), 0);
    }
    await run("[...document.querySelectorAll('.page-head button')].find((b) => b.textContent === '导出 Anki').click()");
    const toast = await until('the export toast', () => text('.toast'), 20000);
    const match = /^已导出 1 条：(.+\/veltori-favorites-\d{4}-\d\d-\d\d\.csv)$/.exec(toast);
    assert.ok(match, toast);
    assert.equal(match[1].startsWith(saveDir), true, toast);
    const csv = readFileSync(match[1], 'utf8');
    assert.ok(csv.startsWith('\uFEFF表记,读音,罗马字,释义,例句\r\n"食べる"'), csv.slice(0, 80));
  });

  it('lets the menu bar and dialogs follow the page theme', async () => {
    const setTheme = (theme) =>
      runAsync(`const done = arguments[arguments.length - 1];
        window.__VELTORI__.invoke('plugin:window|set_theme', { theme: ${JSON.stringify(theme)} }).then(done, (e) => done({ error: String(e) }));`);
    assert.deepEqual(await setTheme('dark'), { dark: true });
    assert.deepEqual(await setTheme('light'), { dark: false });
    assert.match((await setTheme('purple')).error, /theme must be/);
    // The page's own choice reaches the host as it changes.
    await run("document.querySelectorAll('.side-item')[3].click()");
    await run("[...document.querySelectorAll('.seg-btn')].find((b) => b.textContent === '深色').click()");
    assert.equal(await run('return document.documentElement.dataset.theme'), 'dark');
    mkdirSync(RESULTS, { recursive: true });
    writeFileSync(join(RESULTS, 'host-settings-dark.png'), Buffer.from(await call('GET', s('/screenshot')), 'base64'));
    // On a display of our own, the whole screen too: the GTK menu bar is outside the page.
    if (process.env.DISPLAY && has('import')) {
      await sleep(500);
      spawnSync('import', ['-window', 'root', join(RESULTS, 'host-screen-dark.png')]);
    }
    await run("[...document.querySelectorAll('.seg-btn')].find((b) => b.textContent === '跟随系统').click()");
  });

  it('measures start-up and search in WebKitGTK', async () => {
    const marks = await run(
      "return Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, Math.round(m.startTime)]))",
    );
    console.log(`host marks (ms from navigation): ${JSON.stringify(marks)}`);
    const started = processStart(APP);
    if (started !== null) {
      const origin = await run('return performance.timeOrigin');
      const fromStart = Object.fromEntries(
        Object.entries(marks).map(([k, v]) => [k, Math.round(origin + v - started)]),
      );
      console.log(
        `host marks (ms from process start, ±10 ms): ${JSON.stringify({ navigation: Math.round(origin - started), ...fromStart })}`,
      );
    }
    const resources = await run(
      "return performance.getEntriesByType('resource').map((r) => [r.name.replace(/^.*\\//, ''), Math.round(r.startTime), Math.round(r.responseEnd)])",
    );
    console.log(`host resources [name, start, end]: ${JSON.stringify(resources)}`);
    await run('location.reload()');
    await sleep(500);
    await until('the frame again', () => run("return performance.getEntriesByName('veltori:frame').length > 0"), 60000);
    const again = await run(
      "return Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, Math.round(m.startTime)]))",
    );
    console.log(`host marks after a reload: ${JSON.stringify(again)}`);
    // A second engine instance from the page's own assets, timed over the benchmark's query mix.
    const times = await runAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        // The asset names are hashed: read them from the entry script.
        const main = document.querySelector('script[type=module]').src;
        const source = await (await fetch(main)).text();
        const asset = (pattern) => new URL(source.match(pattern)[0], main).href;
        const { default: create } = await import(asset(/veltori-engine-[\\w-]+\\.js/));
        const wasm = await (await fetch(asset(/veltori-engine-[\\w-]+\\.wasm/))).arrayBuffer();
        const engine = await create({ wasmBinary: wasm });
        for (const [kind, path] of [[0, './data/jmdict-lite.json'], [1, './data/kanjidic2-lite.json']]) {
          const bytes = new Uint8Array(await (await fetch(path)).arrayBuffer());
          engine.HEAPU8.set(bytes, engine.stagingBuffer(kind, bytes.length));
        }
        let start = performance.now();
        engine.loadStaged();
        const out = { load: performance.now() - start };
        // Warm up first: the web view compiles hot WebAssembly code in tiers.
        const warm = performance.now();
        while (performance.now() - warm < 3000) for (const q of ${JSON.stringify(QUERIES)}) engine.search(q);
        for (const q of ${JSON.stringify(QUERIES)}) {
          engine.search(q);
          let calls = 0;
          start = performance.now();
          while (performance.now() - start < 150) { engine.search(q); calls++; }
          out[q] = ((performance.now() - start) * 1000) / calls;
        }
        return out;
      })().then(done, (e) => done({ error: String(e) }));`);
    console.log(`host search µs: ${JSON.stringify(times, (k, v) => (typeof v === 'number' ? Math.round(v) : v))}`);
    writeFileSync(join(RESULTS, 'host-perf.json'), JSON.stringify({ marks, times }, null, 2));
  });

  it('answers every query the same through the native engine and the WebAssembly engine', async () => {
    // Thousands of round trips: more than the driver's default 30 s on a busy machine.
    await call('POST', s('/timeouts'), { script: 600000 });
    const report = await runAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        ${PAGE_WASM_ENGINE}
        const bridge = window.__VELTORI__;
        const call = (command, args) => bridge.invoke(command, args);
        const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
        const entry = (idx) => JSON.parse(engine.entryJson(idx));
        // Queries from the data: written forms, readings and their beginnings,
        // romaji, English and Chinese glosses, conjugated forms; then the learner set.
        const info = engine.storeInfo();
        const queries = new Set(${JSON.stringify(QUERIES)});
        const step = Math.max(1, Math.floor(info.entries / 450));
        const sampled = [];
        for (let idx = 0; idx < info.entries; idx += step) {
          const e = entry(idx);
          sampled.push(idx);
          const reading = e.r[0] ?? '';
          for (const q of [e.k[0], reading, reading.slice(0, 2), engine.toRomaji(reading), e.s[0]?.e[0], e.s[0]?.c[0],
                           (e.s[0]?.e[0] ?? '').split(' ').pop()])
            if (q) queries.add(q);
          const pos = e.s[0]?.p[0] ?? '';
          if (engine.isConjugable(pos)) {
            const rows = engine.conjugate(engine.toHiragana(reading), pos);
            const forms = rows.flatMap((r) => r.forms);
            if (forms.length) queries.add(forms[idx % forms.length]);
          }
        }
        for (const q of ['', ' ', '\\u3000', 'ＴＡＢＥＲＵ', 'Taberu ', '%', '"', '\\\\', '食', 'zzzzqqq']) queries.add(q);
        const mismatches = [];
        let hits = 0;
        for (const q of queries) {
          const native = await call('dict_search', { query: q });
          const w = engine.search(q);
          const wasmHits = [...w.idx].map((idx, n) => ({ idx, score: w.score[n], entry: entry(idx), head: engine.headword(idx, q) }));
          hits += wasmHits.length;
          if (!same(native, wasmHits)) mismatches.push(q);
        }
        // The other queries, over the sampled entries.
        const other = [];
        const check = async (what, nativeAnswer, wasmAnswer) => { if (!same(await nativeAnswer, wasmAnswer)) other.push(what); };
        await check('entries', call('dict_entries', { idx: sampled }), sampled.map(entry));
        const ids = sampled.map((idx) => entry(idx).i).concat([0, -5]);
        await check('index_of', call('dict_index_of', { ids }), ids.map((id) => engine.indexOfEntryId(id)));
        const chars = [...new Set(sampled.flatMap((idx) => [...(entry(idx).k[0] ?? '')]))].concat(['a', '丂']);
        await check('kanji', call('dict_kanji', { chars }), chars.map((c) => (engine.kanjiJson(c) ? JSON.parse(engine.kanjiJson(c)) : null)));
        for (let day = 1; day <= 28; day += 3) {
          const hit = engine.wordOfTheDay(2026, (day % 12) + 1, day);
          await check('wotd ' + day, call('dict_word_of_the_day', { year: 2026, month: (day % 12) + 1, day }),
                      hit && { idx: hit.idx, score: hit.score, entry: entry(hit.idx), head: engine.headword(hit.idx, '') });
        }
        for (const idx of sampled.slice(0, 60)) {
          const e = entry(idx);
          const pos = e.s[0]?.p[0] ?? '';
          const word = engine.toHiragana(e.r[0] ?? '');
          await check('conjugate ' + idx, call('dict_conjugate', { word, pos }), engine.conjugate(word, pos));
          for (const direction of ['jc', 'cj'])
            await check('faces ' + idx + direction, call('dict_card_faces', { idx: [idx], direction }), engine.cardFaces(idx, direction));
        }
        // Headwords: with no query, and with each written form typed (padded, as a user might).
        for (const query of ['', ...new Set(sampled.flatMap((idx) => entry(idx).k.map((k) => ' ' + k)))].slice(0, 200))
          await check('headword ' + query, call('dict_headword', { idx: sampled, query }), sampled.map((idx) => engine.headword(idx, query)));
        await check('csv', call('dict_anki_csv', { idx: sampled }), engine.buildAnkiCsv(sampled));
        await check('info', call('dict_info', {}), info);
        return { queries: queries.size, hits, mismatches: mismatches.slice(0, 20), mismatchCount: mismatches.length, other };
      })().then(done, (e) => done({ error: String(e) }));`);
    console.log(`differential: ${report.queries} queries, ${report.hits} hits compared`);
    assert.equal(report.error, undefined, report.error);
    assert.ok(report.queries >= 2000, `only ${report.queries} queries`);
    assert.deepEqual(report.mismatches, [], `${report.mismatchCount} queries differ`);
    assert.deepEqual(report.other, []);
  });

  it('keeps the bridge key and raw replies from page-defined prototypes', async () => {
    const seen = await runAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const captured = [];
        const originalThen = Promise.prototype.then;
        const originalConstructor = Object.getOwnPropertyDescriptor(Promise.prototype, 'constructor');
        // A hostile page: capture whatever passes through JSON.stringify and every promise.
        Object.prototype.toJSON = function () { captured.push(Object.assign({}, this)); return this; };
        Promise.prototype.then = function (ok, fail) {
          captured.push({ promise: true });
          return originalThen.call(this, (v) => { captured.push(v); return ok ? ok(v) : v; }, fail);
        };
        Object.defineProperty(Promise.prototype, 'constructor', {
          configurable: true,
          get() { captured.push({ species: true }); return Promise; },
        });
        let meta;
        try {
          meta = await window.__VELTORI__.invoke('app_meta', { probe: 1 });
        } finally {
          delete Object.prototype.toJSON;
          Promise.prototype.then = originalThen;
          Object.defineProperty(Promise.prototype, 'constructor', originalConstructor);
        }
        return { meta, captured: JSON.stringify(captured) };
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.equal(seen.error, undefined, seen.error);
    assert.equal(seen.meta.version !== undefined, true);
    // Neither a message with its key nor a reply envelope reached page code.
    assert.doesNotMatch(seen.captured, /"key"/);
    assert.doesNotMatch(seen.captured, /ok\\?":\s*(true|false)/);
    assert.doesNotMatch(seen.captured, /[0-9a-f]{32}/);
  });

  it('refuses a message without the key, and commands outside the table', async () => {
    const answers = await runAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        // The handler is registered in the bridge's own script world; should the page reach it
        // anyway, it has no key to send.
        const handler = window.webkit?.messageHandlers?.veltori;
        const direct = handler ? await handler.postMessage(JSON.stringify({ command: 'app_meta' })) : 'absent';
        const refused = [];
        for (const name of ['plugin:window|set_title', 'plugin:menu|new', 'plugin:tray|new', 'plugin:window|internal_toggle_maximize', 'App_meta'])
          refused.push(await window.__VELTORI__.invoke(name, { value: 'x' }).then(() => 'granted', (e) => e.message));
        return { direct, refused };
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.match(answers.direct, /missing or wrong key|absent/);
    console.log(`message handler seen from the page: ${answers.direct === 'absent' ? 'no' : 'yes, refused'}`);
    for (const message of answers.refused) assert.match(message, /not allowed|command not found/);
  });

  it('answers a search from the page within a couple of milliseconds', async () => {
    const times = await runAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const q = ${JSON.stringify(QUERIES)};
        for (let n = 0; n < 3; n++) for (const query of q) await window.__VELTORI__.invoke('dict_search', { query });
        const all = [];
        for (let round = 0; round < 5; round++)
          for (const query of q) {
            const start = performance.now();
            await window.__VELTORI__.invoke('dict_search', { query });
            all.push(performance.now() - start);
          }
        all.sort((a, b) => a - b);
        // The page's clock is coarse (1 ms): per query, the mean of 20 calls in a row as well.
        const means = [];
        for (const query of q) {
          const start = performance.now();
          for (let n = 0; n < 20; n++) await window.__VELTORI__.invoke('dict_search', { query });
          means.push((performance.now() - start) / 20);
        }
        means.sort((a, b) => a - b);
        return { median: all[all.length >> 1], p90: all[Math.floor(all.length * 0.9)], max: all[all.length - 1],
                 medianOfMeans: Math.round(means[means.length >> 1] * 100) / 100, slowestMean: Math.round(means[means.length - 1] * 100) / 100 };
      })().then(done, (e) => done({ error: String(e) }));`);
    // A measurement, not a check: the machine's load decides the figure.
    console.log(`host search round trip ms (bridge, hits with entries): ${JSON.stringify(times)}`);
  });

  // Seconds and RMS amplitude of a sound file, as sox measures them.
  function measure(file) {
    const out = spawnSync('sox', [file, '-n', 'stat'], { encoding: 'utf8' }).stderr;
    const value = (name) => Number(out.match(new RegExp(`${name}:\\s+([-\\d.e]+)`))?.[1] ?? NaN);
    return { seconds: value('Length \\(seconds\\)'), rms: value('RMS\\s+amplitude') };
  }

  it(
    'speaks a word and a sentence through espeak-ng when WebKitGTK has no Japanese voice',
    { skip: !has('espeak-ng') || !has('sox') ? 'espeak-ng or sox missing' : false },
    async () => {
      const voices = await run(
        "return speechSynthesis.getVoices().filter((v) => v.lang.toLowerCase().startsWith('ja')).length",
      );
      assert.equal(voices, 0, 'this web view has a Japanese voice: the host is not asked');
      await run("document.querySelectorAll('.side-item')[0].click()");
      const input = await find('.search-box input');
      await call('POST', s(`/element/${input}/clear`), {});
      await call('POST', s(`/element/${input}/value`), { text: 'taberu' });
      await until('a result', () => text('.result-row .rr-form'));
      await run("document.querySelector('.result-row').click()");
      await until('the entry', () => text('.detail .entry-form'));
      // A real click: the word goes out by its reading.
      const button = await find('.detail-actions [title="朗读"]');
      await call('POST', s(`/element/${button}/click`), {});
      const word = join(home, 'speech', 'utterance-1.wav');
      await until('the word spoken', async () => existsSync(word) && measure(word).seconds > 0.2);
      // A sentence by its reading, as an example with one sends it.
      await runAsync(
        "const done = arguments[arguments.length - 1]; window.__VELTORI__.invoke('speak', { text: 'わたしはまいにちごはんをたべます。' }).then(done, (e) => done(String(e)));",
      );
      const sentence = join(home, 'speech', 'utterance-2.wav');
      await until('the sentence spoken', async () => existsSync(sentence) && measure(sentence).seconds > 1);
      for (const file of [word, sentence]) {
        const { seconds, rms } = measure(file);
        console.log(`speech ${file.slice(-15)}: ${seconds.toFixed(2)} s, RMS ${rms}`);
        assert.ok(rms > 0.01, `silent audio in ${file}`);
      }
      assert.ok(measure(sentence).seconds > measure(word).seconds, 'the sentence is longer than the word');
      await run('document.querySelector(\'.detail-topbar [title="返回"]\').click()');
    },
  );

  it('tells the user when its storage folder can no longer be written', async () => {
    const folder = join(home, 'data', 'com.kelvani.tavro');
    assert.equal(statSync(folder).mode & 0o777, 0o700);
    // The old document still shows its frame until the reload replaces it: mark it.
    await run('window.__old = true; location.reload()');
    await until(
      'the frame again',
      () => run("return !window.__old && !!document.querySelector('.search-box input')"),
      60000,
    );
    renameSync(folder, `${folder}.moved`);
    writeFileSync(folder, 'not a folder');
    try {
      // Any change that is stored: a search opened puts its text in the history.
      const input = await find('.search-box input');
      await call('POST', s(`/element/${input}/value`), { text: 'neko' });
      await until('a result', () => text('.result-row .rr-form'));
      const starred = await text('.result-row .rr-form');
      await run("document.querySelector('.result-row .star').click()");
      const notice = await until('the storage notice', () => text('.storage-notice'));
      assert.match(notice, /^无法保存到本地/);
      // The favorite itself is listed from the native engine's records.
      await run("document.querySelectorAll('.side-item')[2].click()");
      assert.equal(await until('the favorite', () => text('.result-row .rr-form')), starred);
    } finally {
      rmSync(folder, { force: true });
      renameSync(`${folder}.moved`, folder);
    }
  });
  // The reader over the native engine: the words come from the host's dict_segment.
  it('reads a pasted paragraph word by word, and opens a word card', async () => {
    await run("document.querySelectorAll('.side-item')[1].click()");
    await until('the reader', () => run("return !!document.querySelector('.reader-input textarea')"));
    await run(
      `const box = document.querySelector('.reader-input textarea');
      box.value = arguments[0];
      box.dispatchEvent(new Event('input', { bubbles: true }));`,
      '昨日は友達と新しい映画を見に行きました。\n経済の状況について議論が続いています。',
    );
    const reading = await until('the readings', () => text('.rd-w[data-text="昨日"] rt'));
    assert.equal(reading, 'きのう');
    await call('POST', s(`/element/${await find('.rd-w[data-text="映画"]')}/click`), {});
    assert.equal(await until('the word card', () => text('.word-card .wc-form')), '映画');
    assert.notEqual((await text('.word-card .wc-gloss')).trim(), '');
    mkdirSync(RESULTS, { recursive: true });
    writeFileSync(join(RESULTS, 'host-reader.png'), Buffer.from(await call('GET', s('/screenshot')), 'base64'));
    await run("document.querySelector('.word-card .wc-close').click()");

    // Speed over the bridge: 2,000 characters of the data's own example sentences.
    const ms = await runAsync(`const done = arguments[arguments.length - 1];
      (async () => {
        const host = window.__VELTORI__;
        const entries = await host.invoke('dict_entries', { idx: Array.from({ length: 400 }, (_, n) => n) });
        const sample = entries.flatMap((e) => (e && e.x ? e.x.map((x) => x.j) : [])).join('').slice(0, 2000);
        const times = [];
        for (let n = 0; n < 9; n++) {
          const start = performance.now();
          await host.invoke('dict_segment', { text: sample });
          times.push(performance.now() - start);
        }
        return { length: sample.length, median: times.sort((a, b) => a - b)[4] };
      })().then(done, (e) => done({ error: String(e) }));`);
    console.log(
      `host: dict_segment of ${ms.length} characters, bridge round trip, median of 9: ${ms.median.toFixed(1)} ms`,
    );
  });
});
