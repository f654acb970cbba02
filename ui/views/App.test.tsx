import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { currentStore, indexOfEntryId, type DictionaryStore, type ProgressCallback } from '../dictionary/load';
import { HISTORY_KEY } from '../study/storage';
import { loadFixture } from '../test/fixture';
import { advance, click, mount, press, type } from '../test/render';
import { App } from './App';
import { TTS_ERROR_EVENT } from '../platform/platform';

let store: DictionaryStore;
beforeAll(async () => {
  store = await loadFixture();
});
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  localStorage.clear();
  document.body.innerHTML = '';
});

function controlledLoad() {
  let report!: ProgressCallback;
  let finish!: (error?: unknown) => void;
  const load = (onProgress?: ProgressCallback) =>
    new Promise<DictionaryStore>((resolve, reject) => {
      report = onProgress!;
      finish = (error) => (error === undefined ? resolve(store) : reject(error));
    });
  return {
    load,
    // Progress renders once per animation frame.
    report: (pct: number, label: string) =>
      act(async () => {
        report(pct, label);
        await nextFrame();
      }),
    reportInFlight: (pct: number, label: string) => report(pct, label),
    finish: async (error?: unknown) => {
      await act(async () => finish(error));
    },
  };
}

// Timers are fake here, animation frames included.
const nextFrame = async () => {
  vi.advanceTimersByTime(20);
};

const ready = async () => {
  const control = controlledLoad();
  const view = mount(<App load={control.load} />);
  await control.finish();
  return view;
};

describe('loading', () => {
  it('draws the bar at 4 % at least and labels the rounded percent', async () => {
    const control = controlledLoad();
    const view = mount(<App load={control.load} />);
    expect(view.$('.load-label')?.textContent).toBe('准备中 0%');
    expect(view.$('.bar-fill')?.style.width).toBe('4%');
    await control.report(92.5, '加载汉字数据');
    expect(view.$('.load-label')?.textContent).toBe('加载汉字数据 93%');
    expect(view.$('.bar-fill')?.style.width).toBe('92.5%');
    await control.report(37.4, '加载词条数据');
    expect(view.$('.load-label')?.textContent).toBe('加载词条数据 37%');
  });

  it('does not bring the bar back for a report still waiting for its frame when loading ends', async () => {
    const control = controlledLoad();
    const view = mount(<App load={control.load} />);
    control.reportInFlight(99, '加载汉字数据');
    await control.finish();
    await act(nextFrame);
    expect(view.$('.app')).not.toBeNull();
    expect(view.$('.load-label')).toBeNull();
  });

  it.each([
    [new Error('./data/kanjidic2-lite.json: HTTP 404'), './data/kanjidic2-lite.json: HTTP 404'],
    ['plain text', 'plain text'],
  ])('ends on the error screen with the failure text (%s)', async (error, text) => {
    const control = controlledLoad();
    const view = mount(<App load={control.load} />);
    await control.report(40, '加载词条数据');
    await control.finish(error);
    expect(view.$('.load-title')?.textContent).toBe('数据加载失败');
    expect(view.$('.load-label')?.textContent).toBe(text);
    expect(view.$('.app')).toBeNull();
  });

  it('shows the frame once loaded, with the fallback version', async () => {
    const view = await ready();
    expect(view.$$('.side-item').map((b) => b.textContent)).toEqual(['🔍查词', '📖阅读', '⭐收藏', '⚙️设置']);
    expect(view.$$('.bn-label').map((b) => b.textContent)).toEqual(['查词', '阅读', '收藏', '设置']);
    expect(view.$('.side-ver')?.textContent).toBe(`v${__VELTORI_VERSION__}`);
    expect(view.$('.side-src')?.textContent).toBe('Fixture');
  });
});

describe('speech-error toast', () => {
  it('keeps the earliest timer: a second error 3 s later shows for 1 s only', async () => {
    const view = await ready();
    act(() => {
      window.dispatchEvent(new CustomEvent(TTS_ERROR_EVENT, { detail: '甲' }));
    });
    expect(view.$('.toast')?.textContent).toBe('甲');
    advance(3000);
    act(() => {
      window.dispatchEvent(new CustomEvent(TTS_ERROR_EVENT));
    });
    expect(view.$('.toast')?.textContent).toBe('朗读失败');
    advance(999);
    expect(view.$('.toast')).not.toBeNull();
    advance(1);
    expect(view.$('.toast')).toBeNull();
  });
});

describe('navigation and layers', () => {
  it('keeps the query across sections and records it when an entry opens', async () => {
    const view = await ready();
    type(view.$('.search-box input') as HTMLInputElement, ' 食べる ');
    click(view.$$('.bn-item')[2]);
    expect(view.$('.search-page')).toBeNull();
    click(view.$$('.side-item')[0]);
    const input = view.$('.search-box input') as HTMLInputElement;
    expect(input.value).toBe(' 食べる ');
    press(input, 'Enter');
    expect(view.$('.entry-form')?.textContent).toBe('食べる');
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)).toEqual(['食べる']);
  });

  it('opens the word of the day without touching the history', async () => {
    const view = await ready();
    click(view.$('.wotd'));
    expect(view.$('.detail')).not.toBeNull();
    expect(localStorage.getItem(HISTORY_KEY)).toBeNull();
  });

  it('lays the kanji overlay over the detail; closing it returns to the entry', async () => {
    const view = await ready();
    type(view.$('.search-box input') as HTMLInputElement, 'taberu');
    advance(120);
    click(view.$('.result-row'));
    click(view.$('.kanji-section .kanji-card'));
    expect(view.$('.overlay .kanji-card.full .kc-char')?.textContent).toBe('食');
    click(view.$('.overlay-card'));
    expect(view.$('.overlay')).not.toBeNull();
    click(view.$('.overlay'));
    expect(view.$('.overlay')).toBeNull();
    expect(view.$('.detail')).not.toBeNull();
    click(view.$('.detail-panel'));
    expect(view.$('.detail')).not.toBeNull();
    click(view.$('.detail'));
    expect(view.$('.detail')).toBeNull();
  });

  it('stars from the detail and the star follows at once', async () => {
    const view = await ready();
    type(view.$('.search-box input') as HTMLInputElement, 'taberu');
    advance(120);
    click(view.$('.result-row'));
    const star = () => view.$('.detail-actions .star')!;
    expect(star().textContent).toBe('☆');
    click(star());
    expect(star().textContent).toBe('★');
    expect(star().className).toContain('active');
    click(view.$('.detail-topbar .icon-btn'));
    expect(view.$('.result-row .star')?.textContent).toBe('★');
  });
});

// A click whose handler awaits a promise before it redraws.
async function pressAsync(el: HTMLElement) {
  await act(async () => {
    el.click();
    for (let n = 0; n < 5; n++) await Promise.resolve();
  });
}

describe('entry detail', () => {
  async function openTaberu() {
    const view = await ready();
    type(view.$('.search-box input') as HTMLInputElement, 'taberu');
    advance(120);
    click(view.$('.result-row'));
    return view;
  }

  it('copies the summary; a second press does not extend the toast', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    const view = await openTaberu();
    const copy = view.$('.detail-actions [title="复制"]')!;
    await pressAsync(copy);
    expect(writeText).toHaveBeenCalledWith(
      '食べる\u3000たべる\n1. 吃\u3000[一段动词, 他动词]\n2. 维持生活；过活\u3000[一段动词, 他动词]',
    );
    expect(view.$('.detail .toast')?.textContent).toBe('已复制到剪贴板');
    advance(1000);
    await pressAsync(copy);
    advance(500);
    expect(view.$('.detail .toast')).toBeNull();
  });

  it('marks Tatoeba sentences only', async () => {
    const view = await ready();
    type(view.$('.search-box input') as HTMLInputElement, '勉強');
    advance(120);
    click(view.$('.result-row'));
    expect(view.$$('.example .ex-src').map((n) => n.textContent)).toEqual(['Tatoeba']);
  });

  it('says so when the clipboard refuses', async () => {
    vi.stubGlobal('navigator', { clipboard: { writeText: () => Promise.reject(new Error('denied')) } });
    const view = await openTaberu();
    await pressAsync(view.$('.detail-actions [title="复制"]')!);
    expect(view.$('.detail .toast')?.textContent).toBe('复制失败');
  });

  it('shows readings, senses, the conjugation table and the meta line', async () => {
    const view = await openTaberu();
    expect(view.$('.entry-reading')?.textContent).toBe('たべるtaberu');
    expect(view.$$('.sense')).toHaveLength(2);
    expect(view.$$('.sense')[0].querySelector('.sense-tags')?.textContent).toBe('一段动词他动词');
    expect(view.$('.conj-row .conj-name')).not.toBeNull();
    expect(view.$$('.ex-src')).toHaveLength(0);
    expect(view.$('.entry-meta')?.textContent).toBe(`词条编号 #1358280 · 数据来源 ${currentStore()!.meta.src}`);
    expect(indexOfEntryId(1358280)).toBeGreaterThanOrEqual(0);
  });
});
