// Account sync as the desktop app really runs it: the page (veltori://localhost) in the host's
// automation build calls the real account service on its own HTTPS origin, with no proxy;
// the sign-in must survive a restart of the app. Skipped when no automation build exists.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { REPO } from './browser.mjs';
import { ACCOUNT_ORIGIN, makeCertificate, serviceProblem, startService } from './account-service.mjs';

const APP = process.env.VELTORI_HOST_APP ?? join(REPO, 'build', 'host', 'veltori-automation');
const DATA_FOLDER = 'com.kelvani.tavro';
const has = (cmd) => spawnSync('sh', ['-c', `command -v ${cmd}`]).status === 0;
const missing = !existsSync(APP)
  ? `no automation build of the host at ${APP}`
  : !has('WebKitWebDriver')
    ? 'WebKitWebDriver is not installed'
    : !process.env.DISPLAY && !has('xvfb-run')
      ? 'no display and no xvfb-run'
      : null;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('account sync inside the desktop host', { skip: missing ?? false }, () => {
  let driver, base, session, home, service;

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
  async function until(what, probe, ms = 30000) {
    const end = Date.now() + ms;
    for (;;) {
      const value = await probe().catch(() => null);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(100);
    }
  }
  const find = async (css) => Object.values(await call('POST', s('/element'), { using: 'css selector', value: css }))[0];
  const type = async (css, text) => call('POST', s(`/element/${await find(css)}/value`), { text });
  const click = (css, text = '') =>
    run(
      'const n = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])); if (!n) return false; n.click(); return true;',
      css,
      text,
    );
  // What the service says, asked by the page itself with its own cookie.
  const ask = (path) =>
    call('POST', s('/execute/async'), {
      script: `const done = arguments[arguments.length - 1];
        fetch(${JSON.stringify(ACCOUNT_ORIGIN)} + arguments[0], { credentials: 'include', headers: { 'Content-Type': 'application/json' } })
          .then((r) => r.json()).then(done, (e) => done({ error: String(e) }));`,
      args: [path],
    });
  const accountList = async () => (await ask('/api/favorites?deviceId=check')).favorites;
  const favCount = async () => Number(/\((\d+)\)/.exec(await run("return document.querySelector('.page-head h2').textContent"))[1]);

  async function openApp() {
    const created = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: APP, args: [] } } },
    });
    session = created.sessionId;
    await until('the frame', () => run("return !!document.querySelector('.app')"), 60000);
  }
  async function closeApp() {
    await call('DELETE', s('')).catch(() => {});
    session = null;
    await sleep(500);
  }
  const favoritesPage = () => run("document.querySelectorAll('.side-item')[2].click()");
  const searchPage = () => run("document.querySelectorAll('.side-item')[0].click()");
  async function signIn(mode, email, password) {
    await favoritesPage();
    await until('the sign-in form', () => click('.seg-btn', mode === 'register' ? '注册' : '登录'));
    await type('.auth-inline[type=email]', email);
    await type('.auth-inline[type=password]', password);
    await click('.card .row .btn:not(.ghost)');
    await until('signed in', () => run("return !!document.querySelector('.sync-badge')"));
  }
  async function star(query, count) {
    await searchPage();
    const input = await find('.search-box input');
    await call('POST', s(`/element/${input}/clear`), {});
    await call('POST', s(`/element/${input}/value`), { text: query });
    await until(`results for ${query}`, () =>
      run('const r = document.querySelector(".result-row .rr-romaji"); return !!r && r.textContent === arguments[0];', query),
    );
    await run("document.querySelector('.result-row .star').click()");
    // The toggle's answer from the service, not just the local list.
    await until(`${count} favorites in the account`, async () => (await accountList())?.length === count);
  }

  before(async () => {
    const problem = serviceProblem();
    assert.equal(problem, null, problem ?? '');
    home = mkdtempSync(join(tmpdir(), 'veltori-host-sync-'));
    const { cert, key } = makeCertificate(home);
    service = await startService({ db: join(home, 'accounts.db'), cert, key, allow: ['veltori://localhost'] });
    const port = 20000 + Math.floor(Math.random() * 20000);
    base = `http://127.0.0.1:${port}`;
    const command = process.env.DISPLAY
      ? ['WebKitWebDriver', [`--port=${port}`]]
      : ['xvfb-run', ['-a', '-s', '-screen 0 1280x900x24', 'WebKitWebDriver', `--port=${port}`]];
    driver = spawn(command[0], command[1], {
      detached: true,
      stdio: 'ignore',
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CACHE_HOME: join(home, 'cache'),
        NO_AT_BRIDGE: '1',
        // The automation build accepts this certificate for the service's host.
        VELTORI_TEST_TLS_CERT: cert,
        VELTORI_TEST_TLS_HOST: new URL(ACCOUNT_ORIGIN).hostname,
      },
    });
    await until('the driver', () => call('GET', '/status').then((v) => v.ready), 20000);
  });

  after(async () => {
    if (session) await closeApp();
    if (driver) {
      try {
        process.kill(-driver.pid);
      } catch {
        // already gone
      }
    }
    service?.kill();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('signs up and keeps each toggle in the account', async () => {
    await openApp();
    await signIn('register', 'lin@example.org', 'password1');
    assert.equal((await ask('/api/auth/me')).user.email, 'lin@example.org');
    await star('taberu', 1);
    await star('kau', 2);
  });

  it('is still signed in after the app restarts, and its cookies are the user’s alone', async () => {
    await closeApp();
    const cookies = join(home, 'data', DATA_FOLDER, 'cookies.sqlite');
    assert.ok(existsSync(cookies), 'the cookie file exists');
    assert.equal(statSync(cookies).mode & 0o777, 0o600);
    await openApp();
    assert.equal((await ask('/api/auth/me')).user?.email, 'lin@example.org');
    await favoritesPage();
    await until('the account shown', () => run("return !!document.querySelector('.sync-badge')"));
    await until('two favorites', async () => (await favCount()) === 2);
    await star('taberu', 1); // the second click takes it back
  });

  it('signs out and in again', async () => {
    await favoritesPage();
    await until('the sign-out button', () => click('.card .btn.ghost', '退出'));
    await until('signed out', () => run("return !!document.querySelector('.auth-inline')"));
    assert.equal((await ask('/api/auth/me')).user, null);
    await signIn('login', 'LIN@example.org', 'password1');
    assert.deepEqual((await accountList()).length, 1);
  });
});
