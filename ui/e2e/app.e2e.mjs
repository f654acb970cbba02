// The production build with the real data and the real WebAssembly engine, in Chromium.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { RESULTS, startBrowser } from './browser.mjs';

const WIDE = { width: 1280, height: 800 };
const NARROW = { width: 390, height: 844 };

let env;
before(async () => {
  mkdirSync(RESULTS, { recursive: true });
  env = await startBrowser();
});
after(() => env?.close());

async function openApp({ viewport = WIDE, colorScheme = 'light', context } = {}) {
  const ctx = context ?? (await env.browser.newContext({ viewport, colorScheme, locale: 'zh-CN' }));
  const page = await ctx.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // Note every loading label the page shows before the frame.
  await page.addInitScript(() => {
    window.__labels = [];
    new MutationObserver(() => {
      const label = document.querySelector('.load-screen .load-label')?.textContent;
      if (label && window.__labels.at(-1) !== label) window.__labels.push(label);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(`${env.url}/`);
  await page.waitForSelector('.app', { timeout: 30000 });
  return { ctx, page, errors };
}

// Starts from the home block, so nothing on screen is left from an earlier query;
// then waits for the debounced results to show what is expected.
async function searchFor(page, text, expected = '.result-row') {
  await page.fill('.search-box input', '');
  await page.waitForSelector('.home');
  await page.fill('.search-box input', text);
  await page.waitForSelector(expected);
}

const firstForm = (page) => page.locator('.result-row .rr-form').first().textContent();

describe('loading', () => {
  it('shows the loading screen, then the frame', async () => {
    const { ctx, page, errors } = await openApp();
    const labels = await page.evaluate(() => window.__labels);
    assert.ok(labels.length > 0, 'the loading screen was shown');
    assert.match(labels[0], /^(准备中|加载词条数据|加载汉字数据) \d+%$/);
    assert.equal(await page.title(), 'Veltori');
    assert.equal(await page.getAttribute('html', 'lang'), 'zh-CN');
    assert.ok(await page.isVisible('.wotd'));
    assert.deepEqual(errors, []);
    await ctx.close();
  });
});

describe('search', () => {
  let ctx, page;
  before(async () => ({ ctx, page } = await openApp()));
  after(() => ctx.close());

  it('finds 食べる first for taberu', async () => {
    await searchFor(page, 'taberu');
    assert.equal(await firstForm(page), '食べる');
    assert.match(await page.textContent('.results-count'), /^共 \d+ 条结果$/);
  });

  it('traces a conjugated form back to its dictionary form', async () => {
    await searchFor(page, '食べました');
    assert.equal(await firstForm(page), '食べる');
  });

  it('opens the first result with Enter and closes on the backdrop', async () => {
    await searchFor(page, 'taberu');
    await page.press('.search-box input', 'Enter');
    await page.waitForSelector('.detail .entry-form');
    assert.equal(await page.textContent('.entry-form'), '食べる');
    await page.click('.detail-panel', { position: { x: 5, y: 200 } });
    assert.ok(await page.isVisible('.detail'), 'a click inside the panel keeps it open');
    await page.mouse.click(20, 400);
    await page.waitForSelector('.detail', { state: 'detached' });
  });

  it('puts the kanji card above the results for a single kanji', async () => {
    await searchFor(page, '食', '.kanji-hint-row');
    assert.equal(await page.textContent('.kanji-hint-row .kc-char'), '食');
    await page.click('.kanji-hint-row .kanji-card');
    await page.waitForSelector('.overlay .kanji-card.full');
    await page.click('.overlay-close');
    await page.waitForSelector('.overlay', { state: 'detached' });
  });

  it('shows recent searches after an entry was opened', async () => {
    await searchFor(page, 'taberu');
    await page.click('.result-row');
    await page.click('.detail-topbar [title="返回"]');
    await page.click('.search-box [title="清空"]');
    const chips = await page.locator('.chip.hist').allTextContents();
    assert.equal(chips[0], 'taberu✕');
  });
});

describe('favorites', () => {
  it('stars and unstars, in the list and the detail', async () => {
    const { ctx, page } = await openApp();
    await searchFor(page, 'taberu');
    const star = page.locator('.result-row').first().locator('.star');
    await star.click();
    assert.equal(await star.textContent(), '★');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavro.favs.v1')).then((t) => JSON.parse(t).length), 1);
    assert.equal(await page.isVisible('.detail'), false, 'the star does not open the entry');
    await page.locator('.side-item').nth(1).click();
    assert.equal(await page.textContent('.page-head h2'), '⭐ 收藏 (1)');
    assert.equal(await firstForm(page), '食べる');
    await page.locator('.side-item').nth(0).click();
    await page.locator('.result-row').first().click();
    await page.click('.detail-actions .star');
    assert.equal(await page.textContent('.detail-actions .star'), '☆');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavro.favs.v1')), '[]');
    await ctx.close();
  });
});

describe('settings and layout', () => {
  it('keeps the theme choice across a reload', async () => {
    const { ctx, page } = await openApp();
    await page.locator('.side-item').nth(2).click();
    await page.click('.seg-btn:has-text("深色")');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.reload();
    await page.waitForSelector('.app');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.locator('.side-item').nth(2).click();
    assert.equal(await page.textContent('.seg-btn.on'), '深色');
    await ctx.close();
  });

  it('follows the system scheme under auto', async () => {
    const { ctx, page } = await openApp({ colorScheme: 'dark' });
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.emulateMedia({ colorScheme: 'light' });
    // The change notice arrives asynchronously.
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'light', null, { timeout: 5000 });
    await ctx.close();
  });

  it('switches navigation between 767 and 768 px', async () => {
    const { ctx, page } = await openApp({ viewport: { width: 767, height: 700 } });
    assert.ok(await page.isVisible('.bottom-nav'));
    assert.equal(await page.isVisible('.sidebar'), false);
    await page.setViewportSize({ width: 768, height: 700 });
    assert.ok(await page.isVisible('.sidebar'));
    assert.equal(await page.isVisible('.bottom-nav'), false);
    await ctx.close();
  });

  it('copies the entry summary to the clipboard', async () => {
    const ctx = await env.browser.newContext({ viewport: WIDE, permissions: ['clipboard-read', 'clipboard-write'] });
    const { page } = await openApp({ context: ctx });
    await searchFor(page, 'taberu');
    await page.locator('.result-row').first().click();
    await page.click('.detail-actions [title="复制"]');
    await page.waitForSelector('.detail .toast');
    assert.equal(await page.textContent('.detail .toast'), '已复制到剪贴板');
    const text = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(text, /^食べる\u3000たべる\n1\. .+\u3000\[一段动词, 他动词\]/);
    await ctx.close();
  });

  it('shows the data counts and credits from the data files', async () => {
    const { ctx, page } = await openApp();
    await page.locator('.side-item').nth(2).click();
    const rows = await page.locator('.card .row').allTextContents();
    assert.ok(rows.some((r) => /^词条数量[\d,]+ 条$/.test(r)), rows.join('|'));
    assert.equal(await page.isVisible('text=运行环境'), false);
    const about = await page.locator('.about-p').allTextContents();
    assert.match(about[1], /^词条数据来自 JMdict.+；汉字数据来自 KANJIDIC2/);
    assert.equal(await page.locator('.about-p b, .about-p strong').count(), 0, 'no part of the credits is bold');
    await ctx.close();
  });
});

describe('screenshots', () => {
  for (const [width, viewport] of [['wide', WIDE], ['narrow', NARROW]]) {
    for (const theme of ['light', 'dark']) {
      it(`${width} ${theme}`, async () => {
        const { ctx, page } = await openApp({ viewport, colorScheme: theme });
        const shot = (name) => page.screenshot({ path: join(RESULTS, `${name}-${width}-${theme}.png`) });
        await page.evaluate(() => localStorage.setItem('tavro.history.v1', '["taberu","寿司","跑步"]'));
        await page.reload();
        await page.waitForSelector('.app');
        await shot('home');
        await searchFor(page, '食べる');
        await shot('results');
        await page.locator('.result-row').first().click();
        await page.waitForTimeout(300);
        await shot('detail');
        await page.locator('.kanji-section .kanji-card').first().click();
        await page.waitForTimeout(300);
        await shot('kanji');
        await page.click('.overlay-close');
        await page.click('.detail-topbar [title="返回"]');
        await page.locator(width === 'wide' ? '.side-item' : '.bn-item').nth(2).click();
        await page.mouse.move(0, 0);
        await page.waitForTimeout(300);
        await shot('settings');
        await ctx.close();
      });
    }
  }
});
