// Favorites across devices, review and export, with the real account service on its own
// HTTPS origin: the page calls it cross-origin with credentials, as the desktop app does
// (the page is told it runs in the host, so the client uses the built-in service origin).
// The page itself comes over HTTPS from the service's host on another port: same site, so
// the browser keeps the service's cookie, but another origin, so every call is a CORS call.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startBrowser } from './browser.mjs';
import { ACCOUNT_ORIGIN, makeCertificate, serviceProblem, startService } from './account-service.mjs';

let env;
let service;
let dir;
let pageServer;
let pageUrl;

// The built UI over HTTPS: a static front for the page only; the service is not behind it.
function startPageServer(cert, key) {
  pageServer = createServer({ cert: readFileSync(cert), key: readFileSync(key) }, (req, res) => {
    const upstream = httpRequest(new URL(req.url, env.url), { method: req.method }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    upstream.on('error', () => res.writeHead(502).end());
    upstream.end();
  });
  const host = new URL(ACCOUNT_ORIGIN).hostname;
  return new Promise((resolve) =>
    pageServer.listen(0, '127.0.0.1', () => resolve(`https://${host}:${pageServer.address().port}`)),
  );
}

before(async () => {
  const problem = serviceProblem();
  assert.equal(problem, null, problem ?? '');
  dir = mkdtempSync(join(tmpdir(), 'veltori-sync-'));
  env = await startBrowser();
  const { cert, key } = makeCertificate(dir);
  pageUrl = await startPageServer(cert, key);
  service = await startService({ db: join(dir, 'accounts.db'), cert, key, allow: [pageUrl] });
});
after(async () => {
  service?.kill();
  await new Promise((r) => (pageServer ? pageServer.close(r) : r()));
  await env?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A bridge whose presence makes the account client take the service's own origin instead of
// the page's. It does not claim the native dictionary, so the page keeps the WebAssembly one,
// and it answers only the save dialog, keeping what the page asked to save.
const HOST_STUB = `window.__VELTORI__ = { invoke: (command, args) => command === 'plugin:dialog|save_text'
  ? (window.__saved = args, Promise.resolve({ path: '/saved/' + args.name }))
  : Promise.reject(new Error('no host in this test')) };`;

async function device() {
  const ctx = await env.browser.newContext({
    viewport: { width: 1280, height: 800 },
    locale: 'zh-CN',
    acceptDownloads: true,
    ignoreHTTPSErrors: true, // the service's throw-away certificate
  });
  await ctx.addInitScript(HOST_STUB);
  const page = await ctx.newPage();
  await page.goto(`${pageUrl}/`);
  await page.waitForSelector('.app', { timeout: 30000 });
  return { ctx, page };
}

const favsSection = (page) => page.locator('.side-item').nth(2).click();
const searchSection = (page) => page.locator('.side-item').nth(0).click();

async function star(page, query) {
  await searchSection(page);
  // The query is the first row's romaji: wait for that row, not one of an earlier query.
  await page.fill('.search-box input', query);
  await page.locator('.result-row').first().locator(`.rr-romaji:text-is("${query}")`).waitFor();
  const first = page.locator('.result-row').first().locator('.star');
  if ((await first.textContent()) === '★') return;
  // While signed in, wait for the service's answer: two quick toggles race by design.
  const signedIn = await page.evaluate(() => !!localStorage.getItem('tavro.account.email.v1'));
  const answered = signedIn
    ? page.waitForResponse((r) => r.url() === `${ACCOUNT_ORIGIN}/api/favorites` && r.request().method() === 'POST')
    : null;
  await first.click();
  await answered;
}

async function signIn(page, mode, email, password) {
  await favsSection(page);
  await page.click(`.seg-btn:has-text("${mode === 'register' ? '注册' : '登录'}")`);
  await page.fill('.auth-inline[type=email]', email);
  await page.fill('.auth-inline[type=password]', password);
  await page.click('.card .row .btn:not(.ghost)');
  await page.waitForSelector('.sync-badge');
}

const favCount = async (page) => Number(/\((\d+)\)/.exec(await page.textContent('.page-head h2'))[1]);

describe('favorites across devices', () => {
  it('a second device sees what the first starred', async () => {
    const first = await device();
    await signIn(first.page, 'register', 'mei@example.org', 'password1');
    await star(first.page, 'taberu');
    await star(first.page, 'kau');
    await favsSection(first.page);
    assert.equal(await favCount(first.page), 2);

    const second = await device();
    await signIn(second.page, 'login', 'mei@example.org', 'password1');
    await second.page.waitForFunction(() => document.querySelectorAll('.result-row').length === 2);
    assert.equal(await favCount(second.page), 2);
    await first.ctx.close();
    await second.ctx.close();
  });

  it('signing in keeps the favorites starred before, and says so', async () => {
    const third = await device();
    await star(third.page, 'toukyou');
    await signIn(third.page, 'login', 'mei@example.org', 'password1');
    await third.page.waitForFunction(() => document.querySelectorAll('.result-row').length === 3);
    assert.match(await third.page.textContent('.card'), /已同步 1 条收藏/);
    await third.ctx.close();
  });
});

describe('review and export', () => {
  it('reviews the list in both directions', async () => {
    const { ctx, page } = await device();
    await signIn(page, 'login', 'mei@example.org', 'password1');
    await page.waitForFunction(() => document.querySelectorAll('.result-row').length === 3);
    await page.click('.page-head .btn:has-text("开始复习")');
    assert.match(await page.textContent('.page'), /1 \/ 3/);
    await page.click('button:has-text("翻面")');
    await page.click('button:has-text("中→日")');
    assert.match(await page.textContent('.page'), /（.+ · [a-z]+）/, 'the back names the word and its romaji');
    for (const grade of ['会', '模糊', '不会']) {
      if (!(await page.isVisible(`button:text-is("${grade}")`))) await page.click('button:has-text("翻面")');
      await page.click(`button:text-is("${grade}")`);
    }
    // The card answered 不会 comes back once at the end of the pass.
    assert.match(await page.textContent('.page'), /4 \/ 4/);
    await page.click('button:has-text("翻面")');
    await page.click('button:text-is("会")');
    assert.match(await page.textContent('.page'), /本轮复习完成（3 张）/);
    const srs = await page.evaluate(() => JSON.parse(localStorage.getItem('tavro.srs.v1')));
    assert.equal(Object.keys(srs).length, 3);
    await ctx.close();
  });

  it('exports the listed favorites as a CR LF, quoted CSV through the save dialog', async () => {
    const { ctx, page } = await device();
    await signIn(page, 'login', 'mei@example.org', 'password1');
    await page.waitForFunction(() => document.querySelectorAll('.result-row').length === 3);
    await page.click('button:has-text("导出 Anki")');
    const saved = await (await page.waitForFunction(() => window.__saved)).jsonValue();
    assert.match(saved.name, /^veltori-favorites-\d{4}-\d\d-\d\d\.csv$/);
    await page.waitForSelector(`.toast:has-text("已导出 3 条：/saved/${saved.name}")`);
    const text = saved.text.replace(/^\uFEFF/, '');
    const lines = text.split('\r\n');
    assert.equal(lines[0], '表记,读音,罗马字,释义,例句');
    assert.equal(lines.length, 4);
    assert.ok(!text.endsWith('\r\n'));
    for (const line of lines.slice(1)) assert.match(line, /^"[^"]*(""[^"]*)*","/);
    await ctx.close();
  });
});

describe('signing out', () => {
  it('signs out on the device while the service is down', async () => {
    const { ctx, page } = await device();
    await signIn(page, 'login', 'mei@example.org', 'password1');
    service.kill();
    await new Promise((resolve) => service.once('exit', resolve));
    await page.click('.card .btn.ghost:has-text("退出")');
    await page.waitForSelector('.auth-inline');
    assert.match(await page.textContent('.card'), /已退出（收藏保留在本机）/);
    assert.equal(await page.evaluate(() => localStorage.getItem('tavro.account.email.v1')), null);
    assert.equal(await favCount(page), 3, 'the favorites stay on the device');
    await ctx.close();
  });
});
