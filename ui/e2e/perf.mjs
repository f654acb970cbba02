// Measures, never asserts: start-up split (download excluded), in-page search
// times over the engine benchmark's query mix against the native benchmark, and
// the longest main-thread task while typing. Writes test-results/perf.json.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO, RESULTS, startBrowser } from './browser.mjs';

const QUERIES = readFileSync(join(REPO, 'engine', 'bench', 'queries.txt'), 'utf8')
  .split('\n')
  .filter((q) => q !== '' && !q.startsWith('#'));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

mkdirSync(RESULTS, { recursive: true });
const env = await startBrowser();
const out = { startup: [], search: {}, typing: {}, segment: {} };
try {
  for (let run = 0; run < 5; run++) {
    const ctx = await env.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await ctx.newPage();
    await page.goto(`${env.url}/`);
    await page.waitForSelector('.app');
    await page.waitForFunction(() => performance.getEntriesByName('veltori:frame').length > 0);
    out.startup.push(
      await page.evaluate(() => {
        const at = (name) => performance.getEntriesByName(name)[0].startTime;
        return {
          downloaded: at('veltori:downloaded'),
          stage: at('veltori:staged') - at('veltori:downloaded'),
          parseIndex: at('veltori:indexed') - at('veltori:staged'),
          firstRender: at('veltori:frame') - at('veltori:indexed'),
          build: at('veltori:committed') - at('veltori:indexed'),
          paint: at('veltori:frame') - at('veltori:committed'),
          frame: at('veltori:frame'),
        };
      }),
    );
    if (run === 0) {
      // Typing at a brisk pace, one key every 90 ms, then a query with many hits.
      await page.evaluate(() => {
        window.__long = [];
        new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__long.push(e.duration))).observe({
          type: 'longtask',
        });
      });
      await page.click('.search-box input');
      await page.keyboard.type('tabemashita', { delay: 90 });
      await page.waitForTimeout(400);
      await page.fill('.search-box input', '');
      await page.keyboard.type('a', { delay: 90 });
      await page.waitForTimeout(400);
      const long = await page.evaluate(() => window.__long);
      out.typing = { longTasks: long.length, maxLongTaskMs: long.length ? Math.max(...long) : 0 };
    }
    await ctx.close();
  }

  const page = await env.browser.newPage();
  await page.goto(`${env.url}/`);
  out.search = await page
    .evaluate(async (queries) => {
      const { default: create } = await import('/bench-engine/veltori-engine.mjs');
      const wasmBinary = await (await fetch('/bench-engine/veltori-engine.wasm')).arrayBuffer();
      const engine = await create({ wasmBinary });
      for (const [kind, path] of [
        [0, '/data/jmdict-lite.json'],
        [1, '/data/kanjidic2-lite.json'],
      ]) {
        const bytes = new Uint8Array(await (await fetch(path)).arrayBuffer());
        engine.HEAPU8.set(bytes, engine.stagingBuffer(kind, bytes.length));
      }
      const error = engine.loadStaged();
      if (error) throw new Error(error);
      // Medians of small batches, queries interleaved, so a stall on a busy machine skews little.
      const samples = Object.fromEntries(queries.map((q) => [q, []]));
      for (const q of queries) engine.search(q);
      for (let round = 0; round < 15; round++) {
        for (const q of queries) {
          const start = performance.now();
          for (let n = 0; n < 5; n++) engine.search(q);
          samples[q].push(((performance.now() - start) * 1000) / 5);
        }
      }
      const times = {};
      for (const q of queries) {
        const sorted = samples[q].sort((a, b) => a - b);
        times[q] = { us: sorted[Math.floor(sorted.length / 2)], hits: engine.search(q).idx.length };
      }
      // The reader's load: 2,000 characters of the data's own example sentences, as the host test takes them.
      const sample = Array.from({ length: 400 }, (_, n) => JSON.parse(engine.entryJson(n)))
        .flatMap((e) => (e.x ? e.x.map((x) => x.j) : []))
        .join('')
        .slice(0, 2000);
      const first = performance.now();
      engine.segment(sample);
      const firstMs = performance.now() - first;
      const runs = [];
      for (let n = 0; n < 15; n++) {
        const start = performance.now();
        engine.segment(sample);
        runs.push(performance.now() - start);
      }
      window.__sample = sample;
      return { times, segment: { length: sample.length, firstMs, ms: runs.sort((a, b) => a - b)[7] } };
    }, QUERIES)
    .then(({ times, segment }) => {
      out.segment = segment;
      return times;
    });
  // The same text pasted into the reader: the engine's split and the words drawn.
  const sample = await page.evaluate(() => window.__sample);
  await page.goto(`${env.url}/`);
  await page.waitForSelector('.app');
  await page.locator('.side-item').nth(1).click();
  const drawn = [];
  for (let n = 0; n < 5; n++) {
    await page.fill('.reader-input textarea', '');
    await page.waitForTimeout(200);
    const started = await page.evaluate(() => performance.now());
    await page.fill('.reader-input textarea', n % 2 ? sample : sample.slice(1));
    await page.waitForFunction((length) => document.querySelectorAll('.rd-w').length > length, 100);
    const { segmented, shown } = await page.evaluate(() => ({
      segmented: performance.getEntriesByName('veltori:segment').at(-1).duration,
      shown: performance.now(),
    }));
    drawn.push({ segmented, shown: shown - started });
  }
  const mid = (k) => median(drawn.map((d) => d[k]));
  out.segment.reader = { segmentMs: mid('segmented'), typedToShownMs: mid('shown') };
  await page.close();
} finally {
  await env.close();
}

const bench = join(REPO, 'build', 'engine', 'bench', 'engine_bench');
let native = null;
if (existsSync(bench)) {
  // Aggregates of a constant counter come out as NaN, which JSON does not know.
  const json = JSON.parse(
    execFileSync(
      bench,
      [
        '--benchmark_filter=BM_Search/',
        '--benchmark_format=json',
        '--benchmark_min_time=0.05',
        '--benchmark_repetitions=7',
        '--benchmark_report_aggregates_only=true',
      ],
      {
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'ignore'],
      },
    ).replace(/\bNaN\b/g, 'null'),
  );
  native = Object.fromEntries(
    json.benchmarks
      .filter((b) => b.aggregate_name === 'median')
      .map((b) => [b.run_name.replace('BM_Search/', ''), b.real_time]),
  );
}

const s = (k) => median(out.startup.map((r) => r[k])).toFixed(0);
console.log(
  `start-up (median of ${out.startup.length}, ms from navigation): downloaded ${s('downloaded')}, ` +
    `copy into engine ${s('stage')}, parse+index ${s('parseIndex')}, first render ${s('firstRender')} ` +
    `(views ${s('build')}, style/layout/paint ${s('paint')}), frame ${s('frame')}`,
);
console.log(
  'query'.padEnd(16),
  'in-page µs'.padStart(11),
  'native µs'.padStart(10),
  'ratio'.padStart(6),
  'hits'.padStart(5),
);
const ratios = [];
for (const q of QUERIES) {
  const page = out.search[q].us;
  const nat = native?.[q];
  if (nat) ratios.push(page / nat);
  console.log(
    q.padEnd(16),
    page.toFixed(1).padStart(11),
    (nat ? nat.toFixed(1) : '-').padStart(10),
    (nat ? (page / nat).toFixed(2) : '-').padStart(6),
    String(out.search[q].hits).padStart(5),
  );
}
const total = (o) => QUERIES.reduce((sum, q) => sum + o(q), 0);
if (native) {
  out.native = native;
  out.ratioOfTotals = total((q) => out.search[q].us) / total((q) => native[q]);
  out.medianRatio = median(ratios);
  console.log(
    `whole mix: in-page / native = ${out.ratioOfTotals.toFixed(2)}; median ratio ${out.medianRatio.toFixed(2)}`,
  );
}
console.log(
  `segment ${out.segment.length} characters in-page: ${out.segment.ms.toFixed(1)} ms (median of 15; first call ` +
    `${out.segment.firstMs.toFixed(0)} ms); in the reader: split ${out.segment.reader.segmentMs.toFixed(1)} ms, ` +
    `pasted to drawn ${out.segment.reader.typedToShownMs.toFixed(0)} ms (debounce included)`,
);
console.log(`typing: ${out.typing.longTasks} long tasks, longest ${out.typing.maxLongTaskMs.toFixed(0)} ms`);
writeFileSync(join(RESULTS, 'perf.json'), JSON.stringify(out, null, 2));
