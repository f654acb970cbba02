// The real desktop host (its automation build) driven through WebKitWebDriver:
// the UI as users get it, in WebKitGTK. Skipped when no automation build exists.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('inside the desktop host', { skip: missing ?? false }, () => {
  let driver, base, session, home;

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
    const port = 20000 + Math.floor(Math.random() * 20000);
    base = `http://127.0.0.1:${port}`;
    const command = process.env.DISPLAY
      ? ['WebKitWebDriver', [`--port=${port}`]]
      : ['xvfb-run', ['-a', '-s', '-screen 0 1280x900x24', 'WebKitWebDriver', `--port=${port}`]];
    // Fresh storage: the host keeps web storage under the XDG data folder.
    driver = spawn(command[0], command[1], {
      detached: true,
      stdio: 'ignore',
      env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), NO_AT_BRIDGE: '1' },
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
});

