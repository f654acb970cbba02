// The production build with the real data and the real WebAssembly engine, in Chromium.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { axeProblems } from './axe.mjs';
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
  // Past the debounce, so the lines of the earlier query are gone before the new one is typed.
  await page.waitForTimeout(200);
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
    await page.locator('.side-item').nth(2).click();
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
    await page.locator('.side-item').nth(3).click();
    await page.click('.seg-btn:has-text("深色")');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.reload();
    await page.waitForSelector('.app');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.locator('.side-item').nth(3).click();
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
    // A word usually written in kana is copied as it is shown.
    await page.keyboard.press('Escape');
    await searchFor(page, 'chotto');
    await page.locator('.result-row').first().click();
    await page.click('.detail-actions [title="复制"]');
    await page.waitForSelector('.detail .toast');
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^ちょっと\u3000ちょっと・ちょと\n/);
    await ctx.close();
  });

  it('shows the data counts and credits from the data files', async () => {
    const { ctx, page } = await openApp();
    await page.locator('.side-item').nth(3).click();
    const rows = await page.locator('.card .row').allTextContents();
    assert.ok(
      rows.some((r) => /^词条数量[\d,]+ 条$/.test(r)),
      rows.join('|'),
    );
    assert.equal(await page.isVisible('text=运行环境'), false);
    const about = await page.locator('.about-p').allTextContents();
    assert.match(about[1], /^词条数据来自 JMdict.+；汉字数据来自 KANJIDIC2/);
    assert.equal(await page.locator('.about-p b, .about-p strong').count(), 0, 'no part of the credits is bold');
    await ctx.close();
  });
});

describe('Japanese text and headwords', () => {
  let ctx, page;
  before(async () => ({ ctx, page } = await openApp()));
  after(() => ctx.close());

  it('draws a headword in its Japanese glyph shape, not the Chinese one', async () => {
    await searchFor(page, '直');
    const form = page.locator('.result-row .rr-form').first();
    assert.equal(await form.evaluate((n) => n.closest('[lang]').lang), 'ja');
    assert.equal(
      await page
        .locator('.result-row .rr-gloss')
        .first()
        .evaluate((n) => n.closest('[lang]').lang),
      'zh-CN',
    );
    // The same character in the same size under both languages: the glyphs differ.
    const shot = async (lang) => {
      await page.evaluate((lang) => {
        const probe = document.createElement('span');
        probe.id = 'glyph-probe';
        probe.lang = lang;
        probe.textContent = '直骨角';
        Object.assign(probe.style, {
          position: 'fixed',
          top: '0',
          left: '0',
          fontSize: '64px',
          background: '#fff',
          color: '#000',
          zIndex: 999,
        });
        document.body.append(probe);
      }, lang);
      const png = await page.locator('#glyph-probe').screenshot();
      await page.evaluate(() => document.getElementById('glyph-probe').remove());
      return png;
    };
    const ja = await shot('ja');
    const zh = await shot('zh-CN');
    assert.notDeepEqual(ja, zh, 'lang="ja" and lang="zh-CN" draw 直骨角 alike: no Japanese font is picked');
    // And the headword itself is drawn as the Japanese probe is.
    const family = await form.evaluate((n) => getComputedStyle(n).fontFamily);
    assert.match(family, /Noto Sans CJK JP/);
  });

  it('shows kana words by their reading, and the written form that was typed', async () => {
    for (const [query, word] of [
      ['chotto', 'ちょっと'],
      ['ありがとう', 'ありがとう'],
      ['一寸', '一寸'],
      ['為る', '為る'],
    ]) {
      await searchFor(page, query);
      assert.equal(await firstForm(page), word, query);
    }
    await searchFor(page, 'chotto');
    await page.locator('.result-row').first().click();
    await page.waitForSelector('.detail .entry-form');
    assert.equal(await page.textContent('.entry-form'), 'ちょっと');
    assert.deepEqual(await page.locator('.entry-alt code').allTextContents(), ['一寸', '鳥渡']);
    assert.ok(
      await page
        .locator('.entry-alt code')
        .first()
        .evaluate((n) => n.lang === 'ja'),
    );
    await page.keyboard.press('Escape');
    await searchFor(page, '鳥渡');
    await page.locator('.result-row').first().click();
    assert.equal(await page.textContent('.entry-form'), '鳥渡');
    assert.deepEqual(await page.locator('.entry-alt code').allTextContents(), ['一寸']);
    await page.keyboard.press('Escape');
  });

  it('labels every tag in Chinese and shows kanji meanings in the entry', async () => {
    await searchFor(page, '彼処');
    await page.locator('.result-row').first().click();
    await page.waitForSelector('.detail .sense-tags');
    const tags = await page.locator('.detail .chip').allTextContents();
    assert.ok(tags.includes('代词'), tags.join(','));
    assert.ok(
      tags.every((t) => /[\u4e00-\u9fff]/.test(t)),
      tags.join(','),
    );
    const means = await page.locator('.kanji-section .kc-mean').allTextContents();
    assert.ok(means.length > 0 && means.every((m) => m.trim() !== ''), means.join('|'));
    await page.keyboard.press('Escape');
  });
});

describe('keyboard and focus', () => {
  it('moves through results with the arrows, opens with Enter, keeps focus in the entry, closes with Esc', async () => {
    const { ctx, page } = await openApp();
    await searchFor(page, 'eat');
    const box = page.locator('.search-box input');
    await box.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('result-row')), true);
    await page.keyboard.press('ArrowDown');
    const second = await page.locator('.result-row .rr-form').nth(1).textContent();
    assert.equal(await page.evaluate(() => document.activeElement.querySelector('.rr-form')?.textContent), second);
    // Focus is drawn.
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'none');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.detail .entry-form');
    assert.equal(await page.textContent('.entry-form'), second);
    await page.keyboard.type('xyz');
    assert.equal(await box.inputValue(), 'eat', 'typing does not reach the search box behind');
    for (let n = 0; n < 40; n++) {
      await page.keyboard.press('Tab');
      assert.ok(
        await page.evaluate(() => !!document.activeElement.closest('.detail-panel')),
        `Tab ${n} left the entry`,
      );
    }
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => !!document.activeElement.closest('.detail-panel')));
    await page.keyboard.press('Escape');
    await page.waitForSelector('.detail', { state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement.querySelector('.rr-form')?.textContent), second);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'INPUT');
    await ctx.close();
  });

  it('closes the kanji overlay first with Esc, then the entry', async () => {
    const { ctx, page } = await openApp();
    await searchFor(page, 'taberu');
    await page.press('.search-box input', 'Enter');
    await page.waitForSelector('.detail .kanji-card');
    await page.focus('.kanji-section .kanji-card');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.overlay .kanji-card.full');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    assert.ok(await page.isVisible('.detail'));
    await page.keyboard.press('Escape');
    await page.waitForSelector('.detail', { state: 'detached' });
    await ctx.close();
  });
});

describe('what the user is told', () => {
  it('says when there is no Japanese voice', async () => {
    const { ctx, page } = await openApp();
    const voices = await page.evaluate(() => speechSynthesis.getVoices().filter((v) => v.lang.startsWith('ja')).length);
    await searchFor(page, 'taberu');
    await page.locator('.result-row [title="朗读"]').first().click();
    if (voices === 0) {
      await page.waitForSelector('.toast', { timeout: 5000 });
      assert.match(await page.textContent('.toast'), /未找到日语语音/);
    }
    await ctx.close();
  });

  it('counts results below the cap and says when the list is cut', async () => {
    const { ctx, page } = await openApp();
    await searchFor(page, 'a');
    assert.equal(await page.textContent('.results-count'), '显示前 150 条');
    await searchFor(page, 'taberu');
    assert.match(await page.textContent('.results-count'), /^共 \d+ 条结果$/);
    await ctx.close();
  });

  it('keeps the copy toast off the entry footer', async () => {
    for (const viewport of [WIDE, NARROW]) {
      const ctx = await env.browser.newContext({ viewport, permissions: ['clipboard-read', 'clipboard-write'] });
      const { page } = await openApp({ context: ctx });
      await searchFor(page, 'taberu');
      await page.locator('.result-row').first().click();
      await page.locator('.detail-body').evaluate((n) => n.scrollTo(0, n.scrollHeight));
      await page.click('.detail-actions [title="复制"]');
      await page.waitForSelector('.detail .toast');
      await page.waitForTimeout(250);
      const overlap = await page.evaluate(() => {
        const a = document.querySelector('.detail .toast').getBoundingClientRect();
        const b = document.querySelector('.entry-meta').getBoundingClientRect();
        return !(a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left);
      });
      assert.equal(overlap, false, `the toast covers the footer at ${viewport.width} px`);
      await ctx.close();
    }
  });

  it('runs the example searches from the home tip, and the box keeps its height', async () => {
    const { ctx, page } = await openApp();
    const before = await page.locator('.search-box').evaluate((n) => n.getBoundingClientRect().height);
    await page.click('.home-tip .tip-word:has-text("たべる")');
    assert.equal(await page.inputValue('.search-box input'), 'たべる');
    await page.waitForSelector('.result-row');
    const after = await page.locator('.search-box').evaluate((n) => n.getBoundingClientRect().height);
    assert.equal(after, before);
    await ctx.close();
  });

  it('draws the whole account card, its bottom edge not covered by the filter box', async () => {
    for (const viewport of [WIDE, NARROW]) {
      const { ctx, page } = await openApp({ viewport });
      await page.evaluate(() => localStorage.setItem('tavro.favs.v1', '[1358280]'));
      await page.reload();
      await page.waitForSelector('.app');
      await page
        .locator(viewport === WIDE ? '.side-item' : '.bn-item')
        .nth(2)
        .click();
      await page.waitForSelector('.result-row');
      const hit = await page
        .locator('.card')
        .first()
        .evaluate((card) => {
          const r = card.getBoundingClientRect();
          const top = document.elementFromPoint(r.left + r.width / 2, r.bottom - 1);
          return top === card || card.contains(top);
        });
      assert.ok(hit, `the card's bottom edge is covered at ${viewport.width} px`);
      await ctx.close();
    }
  });

  it('asks before clearing the favorites, offers undo, and exports a named file', async () => {
    const { ctx, page } = await openApp({ viewport: { width: 360, height: 740 } });
    await page.evaluate(() => localStorage.setItem('tavro.favs.v1', '[1358280,1578850]'));
    await page.reload();
    await page.waitForSelector('.app');
    await page.locator('.bn-item').nth(2).click();
    await page.waitForSelector('.result-row');
    // The sign-in button stays on one line at 360 px, and the account card is whole.
    const button = page.locator('.card .row .btn').last();
    const { height, lineHeight } = await button.evaluate((n) => ({
      height: n.getBoundingClientRect().height,
      lineHeight: parseFloat(getComputedStyle(n).lineHeight) || 20,
    }));
    assert.ok(height < lineHeight * 2, `登录 wraps: ${height}px`);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("导出 Anki")')]);
    assert.match(download.suggestedFilename(), /^veltori-favorites-\d{4}-\d\d-\d\d\.csv$/);
    const csv = await (await import('node:fs/promises')).readFile(await download.path(), 'utf8');
    assert.ok(csv.startsWith('\uFEFF表记,读音,罗马字,释义,例句\r\n'));
    await page.waitForSelector('.toast');
    assert.match(await page.textContent('.toast'), /^已导出 2 条/);
    await page.click('.page-head button:has-text("清空")');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavro.favs.v1')), '[1358280,1578850]');
    await page.click('.confirm .btn.danger');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavro.favs.v1')), '[]');
    await page.click('.toast-action');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavro.favs.v1')), '[1358280,1578850]');
    assert.equal(await page.locator('.result-row').count(), 2);
    await ctx.close();
  });
});

const PARAGRAPH = '昨日は友達と新しい映画を見に行きました。\n経済の状況について議論が続いています。';
const READER_NAV = 1;
const FAVORITES_NAV = 2;

// The text as drawn, readings left out.
const readerText = (page) =>
  page.evaluate(() => {
    const copy = document.querySelector('.reader-text').cloneNode(true);
    copy.querySelectorAll('rt').forEach((rt) => rt.remove());
    return copy.textContent;
  });
const word = (page, text) => page.locator(`.rd-w[data-text="${text}"]`).first();
const rubyOf = (page, text) => word(page, text).locator('rt').allTextContents();

describe('reader', () => {
  let ctx, page;
  before(async () => {
    ({ ctx, page } = await openApp());
    await page.locator('.side-item').nth(READER_NAV).click();
  });
  after(() => ctx.close());

  it('draws a pasted paragraph as written, each word with its reading', async () => {
    await page.fill('.reader-input textarea', PARAGRAPH);
    await page.waitForSelector('.rd-w rt');
    assert.equal(await readerText(page), PARAGRAPH);
    assert.deepEqual(await rubyOf(page, '昨日'), ['きのう']);
    assert.deepEqual(await rubyOf(page, '行きました'), ['い']);
    assert.equal(await page.locator('.reader-text').getAttribute('lang'), 'ja');
    assert.equal(await word(page, 'について').locator('rt').count(), 0, 'a kana word has no reading');
  });

  it('opens a card with the dictionary form, reading, gloss, level and ending', async () => {
    await word(page, '行きました').click();
    await page.waitForSelector('.word-card');
    assert.equal(await page.textContent('.wc-form'), '行く');
    assert.match(await page.textContent('.wc-reading'), /^いく\s*iku$/);
    assert.equal(await page.textContent('.word-card .badge.jlpt'), 'N5');
    assert.match(await page.textContent('.wc-deinf'), /行きました.*行く.*礼貌过去/);
    assert.equal(await page.locator('.wc-gloss').getAttribute('lang'), 'zh-CN');
    assert.notEqual((await page.textContent('.wc-gloss')).trim(), '');
    // Another word's card replaces it at once.
    await word(page, 'は').click();
    await page.waitForFunction(() => document.querySelector('.wc-form')?.textContent !== '行く');
    const alternatives = page.locator('.wc-alt');
    assert.ok((await alternatives.count()) > 1, 'は has other entries');
    const before = await page.textContent('.wc-form');
    await alternatives.nth(1).click();
    assert.equal(await alternatives.nth(1).getAttribute('aria-pressed'), 'true');
    assert.notEqual(await page.textContent('.wc-form'), before);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.word-card', { state: 'detached' });
  });

  it('stars a word into the favorites and opens its full entry', async () => {
    await word(page, '映画').click();
    await page.click('.word-card .star');
    assert.equal(await page.textContent('.word-card .star'), '★');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('tavro.favs.v1'))), [1173720]);
    await page.click('.wc-open');
    await page.waitForSelector('.detail .entry-form');
    assert.equal(await page.textContent('.entry-form'), '映画');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.detail', { state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement.closest('.rd-w')?.textContent), '映画えいが');
    await page.locator('.side-item').nth(FAVORITES_NAV).click();
    assert.equal(await firstForm(page), '映画');
    await page.locator('.side-item').nth(READER_NAV).click();
    await page.waitForSelector('.rd-w');
    assert.equal(await page.inputValue('.reader-input textarea'), PARAGRAPH);
  });

  it('moves between words with the keyboard', async () => {
    await page.focus('.reader-input textarea');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const active = () => page.evaluate(() => document.activeElement.closest('.rd-w')?.dataset.n);
    const firstWord = await page.locator('.rd-w').first().getAttribute('data-n');
    assert.equal(await active(), firstWord, 'Tab reaches the first word after the box and its button');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const third = await page.locator('.rd-w').nth(2).getAttribute('data-n');
    assert.equal(await active(), third);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.word-card');
    assert.equal(await page.textContent('.wc-form'), '友達');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.word-card', { state: 'detached' });
    assert.equal(await active(), third);
  });

  it('hides the readings of easy words, and keeps text and setting across a reload', async () => {
    await page.selectOption('.reader-hide select', '4');
    assert.deepEqual(await rubyOf(page, '昨日'), [], 'N5');
    assert.deepEqual(await rubyOf(page, '経済'), [], 'N4');
    assert.deepEqual(await rubyOf(page, '状況'), ['じょうきょう'], 'N3');
    await page.reload();
    await page.waitForSelector('.app');
    await page.locator('.side-item').nth(READER_NAV).click();
    await page.waitForSelector('.rd-w');
    assert.equal(await page.inputValue('.reader-input textarea'), PARAGRAPH);
    assert.equal(await page.inputValue('.reader-hide select'), '4');
    assert.deepEqual(await rubyOf(page, '昨日'), []);
    await page.selectOption('.reader-hide select', '0');
    assert.deepEqual(await rubyOf(page, '昨日'), ['きのう']);
  });

  it('refuses a text over 20,000 characters and keeps the last one', async () => {
    await page.fill('.reader-input textarea', 'あ'.repeat(20001));
    await page.waitForSelector('.reader-error');
    assert.match(await page.textContent('.reader-error'), /^文本过长：阅读最多 20,000 字，当前 20,001 字/);
    assert.equal(await page.locator('.rd-w').count(), 0);
    await page.reload();
    await page.waitForSelector('.app');
    await page.locator('.side-item').nth(READER_NAV).click();
    assert.equal(await page.inputValue('.reader-input textarea'), PARAGRAPH);
  });
});

// Every page and view, in both themes and both layouts: a screenshot to look at, and axe-core.
describe('screenshots and accessibility', () => {
  for (const [width, viewport] of [
    ['wide', WIDE],
    ['narrow', NARROW],
  ]) {
    for (const theme of ['light', 'dark']) {
      it(`${width} ${theme}`, async () => {
        const { ctx, page } = await openApp({ viewport, colorScheme: theme });
        const problems = [];
        const view = async (name) => {
          await page.mouse.move(0, 0);
          await page.waitForTimeout(350);
          await page.screenshot({ path: join(RESULTS, `${name}-${width}-${theme}.png`) });
          for (const p of await axeProblems(page)) problems.push(`${name}: ${p}`);
        };
        const nav = (n) =>
          page
            .locator(width === 'wide' ? '.side-item' : '.bn-item')
            .nth(n)
            .click();
        await page.evaluate(() => {
          localStorage.setItem('tavro.history.v1', '["taberu","寿司","たべる"]');
          localStorage.setItem('tavro.favs.v1', '[1358280,1163940,1578850]');
        });
        await page.reload();
        await page.waitForSelector('.app');
        await view('home');
        await searchFor(page, '食べる');
        await view('results');
        await page.locator('.result-row').first().click();
        await view('detail');
        await page.click('.detail-actions [title="复制"]');
        await view('detail-toast');
        await page.locator('.kanji-section .kanji-card').first().click();
        await view('kanji');
        await page.click('.overlay-close');
        await page.click('.detail-topbar [title="返回"]');
        await nav(1);
        await page.fill('.reader-input textarea', PARAGRAPH);
        await page.waitForSelector('.rd-w rt');
        await view('reader');
        await word(page, '映画').click();
        await page.waitForSelector('.word-card');
        await view('reader-card');
        await page.keyboard.press('Escape');
        await word(page, 'は').click();
        await page.waitForSelector('.wc-alts');
        await view('reader-card-alternatives');
        await page.keyboard.press('Escape');
        await nav(2);
        await page.waitForSelector('.result-row');
        await view('favorites');
        await page.click('.page-head button:has-text("清空")');
        await view('favorites-confirm');
        await page.click('.confirm .btn.ghost');
        await page.click('button:has-text("开始复习")');
        await view('review');
        await page.click('button:has-text("翻面")');
        await view('review-back');
        for (let n = 0; n < 3; n++) {
          await page.getByRole('button', { name: '会', exact: true }).click();
          if (n < 2) await page.click('button:has-text("翻面")');
        }
        await view('review-done');
        await page.click('button:has-text("返回收藏")');
        await nav(3);
        await view('settings');
        await ctx.close();
        assert.deepEqual(problems, []);
      });
    }
  }
});
