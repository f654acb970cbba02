// Favorites across devices, review and export, with the real account service on loopback.
// The page and the service share one origin through a small front proxy, as a web deployment would.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { REPO, startBrowser } from './browser.mjs';

const SERVICE = join(REPO, 'build', 'server', 'veltori-account');

let env;
let front;
let frontUrl;
let service;
let serviceUrl;
let dir;

function startService() {
  service = spawn(SERVICE, ['--db', join(dir, 'accounts.db'), '--listen', '127.0.0.1:0', '--allow-origin', frontUrl,
    '--hash-cost', 'min']);
  return new Promise((resolve, reject) => {
    service.stdout.on('data', (chunk) => {
      const match = /listening on (\S+)/.exec(chunk.toString());
      if (match) resolve((serviceUrl = match[1]));
    });
    service.on('exit', (code) => reject(new Error(`account service exited with ${code}`)));
  });
}

// /api/ goes to the account service, everything else to the static server of the built UI.
function startFront(staticUrl) {
  front = createServer((req, res) => {
    const target = new URL(req.url, req.url.startsWith('/api/') ? serviceUrl : staticUrl);
    const upstream = request(target, { method: req.method, headers: { ...req.headers, host: target.host } }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    upstream.on('error', () => {
      res.writeHead(502, { 'content-type': 'text/plain' });
      res.end('bad gateway');
    });
    req.pipe(upstream);
  });
  return new Promise((resolve) => front.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${front.address().port}`)));
}

before(async () => {
  assert.ok(existsSync(SERVICE), `the account service is not built: ${SERVICE}`);
  dir = mkdtempSync(join(tmpdir(), 'veltori-sync-'));
  env = await startBrowser();
  frontUrl = await startFront(env.url);
  await startService();
});
after(async () => {
  service?.kill();
  await new Promise((r) => front?.close(r));
  await env?.close();
  rmSync(dir, { recursive: true, force: true });
});

async function device() {
  const ctx = await env.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN', acceptDownloads: true });
  const page = await ctx.newPage();
  await page.goto(`${frontUrl}/`);
  await page.waitForSelector('.app', { timeout: 30000 });
  return { ctx, page };
}

const favsSection = (page) => page.locator('.side-item').nth(1).click();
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
  const answered = signedIn ? page.waitForResponse((r) => r.url().endsWith('/api/favorites')) : null;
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

  it('exports the listed favorites as a BOM-marked, CR LF, quoted CSV', async () => {
    const { ctx, page } = await device();
    await signIn(page, 'login', 'mei@example.org', 'password1');
    await page.waitForFunction(() => document.querySelectorAll('.result-row').length === 3);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("导出 Anki")')]);
    assert.match(download.suggestedFilename(), /^veltori-favorites-\d{4}-\d\d-\d\d\.csv$/);
    const bytes = readFileSync(await download.path());
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const lines = bytes.subarray(3).toString('utf8').split('\r\n');
    assert.equal(lines[0], '表记,读音,罗马字,释义,例句');
    assert.equal(lines.length, 4);
    assert.ok(!bytes.toString('utf8').endsWith('\r\n'));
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
