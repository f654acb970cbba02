// The real desktop host (its automation build) driven through WebKitWebDriver:
// the UI as users get it, in WebKitGTK. Skipped when no automation build exists.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { REPO, RESULTS } from './browser.mjs';

const APP = process.env.VELTORI_HOST_APP ?? join(REPO, 'build', 'host', 'veltori-automation');
const has = (cmd) => spawnSync('sh', ['-c', `command -v ${cmd}`]).status === 0;
const missing = !existsSync(APP)
  ? `no automation build of the host at ${APP}`
  : !has('WebKitWebDriver')
    ? 'WebKitWebDriver is not installed'
    : !process.env.DISPLAY && !has('xvfb-run')
      ? 'no display and no xvfb-run'
      : null;

const QUERIES = ['taberu', 'tokyo', 'k', 'a', 'shi', 'たべる', 'かって', '食べる', '日本', 'たべました', '食べました',
  'しずかじゃない', 'いかない', '学习', '跑步', 'eat', 'delicious', 'hot water', 'ｔａｂｅｒｕ', 'の', 'e'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
  let driver, base, session, home, saveDir;

  async function call(method, path, body) {
    const response = await fetch(base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }
  const s = (path) => `/session/${session}${path}`;
  const run = (script, ...args) => call('POST', s('/execute/sync'), { script, args });
  const runAsync = (script) => call('POST', s('/execute/async'), { script, args: [] });

  async function until(what, probe, ms = 30000) {
    const end = Date.now() + ms;
    for (;;) {
      const value = await probe().catch(() => null);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(100);
    }
  }
  const find = async (css) => Object.values((await call('POST', s('/element'), { using: 'css selector', value: css })))[0];
  const text = (css) => run('const n = document.querySelector(arguments[0]); return n ? n.textContent : null;', css);

  before(async () => {
    home = mkdtempSync(join(tmpdir(), 'veltori-host-'));
    saveDir = join(home, 'exports');
    mkdirSync(saveDir);
    const port = 20000 + Math.floor(Math.random() * 20000);
    base = `http://127.0.0.1:${port}`;
    const command = process.env.DISPLAY
      ? ['WebKitWebDriver', [`--port=${port}`]]
      : ['xvfb-run', ['-a', '-s', '-screen 0 1280x900x24', 'WebKitWebDriver', `--port=${port}`]];
    // Fresh storage: the host keeps web storage under the XDG data folder.
    driver = spawn(command[0], command[1], {
      detached: true,
      stdio: 'ignore',
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CACHE_HOME: join(home, 'cache'),
        NO_AT_BRIDGE: '1',
        // The automation build's save dialog accepts its suggested name in this folder by itself.
        VELTORI_TEST_SAVE_DIR: saveDir,
      },
    });
    await until('the driver', () => call('GET', '/status').then((v) => v.ready), 20000);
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
    if (driver) {
      try {
        process.kill(-driver.pid);
      } catch {
        // already gone
      }
    }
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
    await run("document.querySelector('.detail-topbar [title=\"返回\"]').click()");
    await run("document.querySelectorAll('.side-item')[2].click()");
    const row = await until('the runtime row', () =>
      run("const r = [...document.querySelectorAll('.row')].find((n) => n.textContent.startsWith('运行环境')); return r && r.textContent.includes(' · v') && r.textContent;"),
    );
    assert.match(row, /^运行环境\S+ · \S+ · v\d+\.\d+\.\d+$/);
  });

  it('draws Japanese text with Japanese glyph shapes', async () => {
    const shot = async (lang) => {
      await run(`const probe = document.createElement('span');
        probe.id = 'glyph-probe'; probe.lang = arguments[0]; probe.textContent = '直骨角';
        Object.assign(probe.style, { position: 'fixed', top: '0', left: '0', fontSize: '64px', background: '#fff', color: '#000', zIndex: 999 });
        document.body.append(probe);`, lang);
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
    await run("document.querySelectorAll('.side-item')[1].click()");
    await until('the favorites', () => text('.result-row .rr-form'));
    // No account service is configured in this build: the card says so and offers no form.
    assert.match(await text('.card'), /未设置同步服务/);
    assert.equal(await run("return document.querySelectorAll('.card input').length"), 0);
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
    await run("document.querySelectorAll('.side-item')[2].click()");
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
      const fromStart = Object.fromEntries(Object.entries(marks).map(([k, v]) => [k, Math.round(origin + v - started)]));
      console.log(`host marks (ms from process start, ±10 ms): ${JSON.stringify({ navigation: Math.round(origin - started), ...fromStart })}`);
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
});

