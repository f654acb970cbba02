// Account sync as the desktop app really runs it: the page (veltori://localhost) in the host's
// automation build calls the real account service on its own HTTPS origin, with no proxy;
// the sign-in must survive a restart of the app. Skipped when no automation build exists.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { sleep, startDriver, until, whyNoHost } from './webdriver.mjs';
import { REPO } from './browser.mjs';
import { ACCOUNT_ORIGIN, makeCertificate, serviceProblem, startService } from './account-service.mjs';

const APP = process.env.VELTORI_HOST_APP ?? join(REPO, 'build', 'host', 'veltori-automation');
// The host's data folder keeps the app's earlier id, so users' stored data stays where it was.
const DATA_FOLDER = 'com.kelvani.tavro';
const missing = whyNoHost(APP);

describe('account sync inside the desktop host', { skip: missing ?? false }, () => {
  let driver, session, home, service;

  // Set once the driver's port is known.
  let call = () => Promise.reject(new Error('the driver has not started'));
  const s = (path) => `/session/${session}${path}`;
  const run = (script, ...args) => call('POST', s('/execute/sync'), { script, args });
  const find = async (css) =>
    Object.values(await call('POST', s('/element'), { using: 'css selector', value: css }))[0];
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
        fetch(${JSON.stringify(ACCOUNT_ORIGIN)} + arguments[0], { credentials: 'include', headers: { 'Content-Type': 'application/json' }, signal: AbortSignal.timeout(20000) })
          .then((r) => r.json()).then(done, (e) => done({ error: String(e) }));`,
      args: [path],
    });
  const accountList = async () => (await ask('/api/favorites?deviceId=check')).favorites;
  const favCount = async () =>
    Number(/\((\d+)\)/.exec(await run("return document.querySelector('.page-head h2').textContent"))[1]);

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
      run(
        'const r = document.querySelector(".result-row .rr-romaji"); return !!r && r.textContent === arguments[0];',
        query,
      ),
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
    driver = await startDriver(home, {
      // The automation build accepts this certificate for the service's host.
      VELTORI_TEST_TLS_CERT: cert,
      VELTORI_TEST_TLS_HOST: new URL(ACCOUNT_ORIGIN).hostname,
    });
    call = driver.call;
  });

  after(async () => {
    if (session) await closeApp();
    driver?.stop();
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
