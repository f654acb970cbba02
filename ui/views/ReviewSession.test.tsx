import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { entryAt, indexOfEntryId } from '../dictionary/load';
import type { DictionaryEntry } from '../dictionary/records';
import { SRS_KEY } from '../study/storage';
import { DAY_MS } from '../study/srs';
import { loadFixture } from '../test/fixture';
import { click, mount } from '../test/render';
import { ReviewSession } from './ReviewSession';

const NOW = Date.UTC(2026, 5, 1);
const entry = (id: number): DictionaryEntry => entryAt(indexOfEntryId(id));
const TABERU = 1358280;
const TOTEMO = 1008630;

beforeAll(() => loadFixture());
beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

const buttonNamed = (view: ReturnType<typeof mount>, text: string) =>
  view.$$('button').find((b) => b.textContent === text) ?? null;

describe('ReviewSession', () => {
  it('flips, grades and ends with the summary', () => {
    localStorage.setItem(SRS_KEY, JSON.stringify({ [TABERU]: { reps: 1, lapses: 0, dueAt: NOW + DAY_MS } }));
    const onExit = vi.fn();
    const view = mount(<ReviewSession entries={[entry(TABERU), entry(TOTEMO)]} onExit={onExit} />);
    // The new card comes first.
    expect(view.host.textContent).toContain('1 / 2');
    expect(view.host.textContent).toContain('新卡');
    expect(view.host.textContent).toContain('とても');
    expect(view.host.textContent).toContain('点击翻面');

    click(buttonNamed(view, '翻面'));
    expect(view.host.textContent).toContain('とても · totemo');
    click(buttonNamed(view, '会'));
    expect(JSON.parse(localStorage.getItem(SRS_KEY)!)[TOTEMO].reps).toBe(1);

    expect(view.host.textContent).toContain('2 / 2');
    expect(view.host.textContent).toContain('已学 1 次');
    expect(view.host.textContent).toContain('食べる');
    click(buttonNamed(view, '翻面'));
    click(buttonNamed(view, '模糊'));

    expect(view.host.textContent).toContain('本轮复习完成（2 张）');
    click(buttonNamed(view, '返回收藏'));
    expect(onExit).toHaveBeenCalledTimes(1);
  });

  it('says what is due and early, and brings a 不会 card back once at the end', () => {
    localStorage.setItem(SRS_KEY, JSON.stringify({ [TABERU]: { reps: 1, lapses: 0, dueAt: NOW + DAY_MS } }));
    const view = mount(<ReviewSession entries={[entry(TABERU), entry(TOTEMO)]} onExit={() => {}} />);
    expect(view.host.textContent).toContain('现在到期 1 张 · 提前复习 1 张');
    const answer = (grade: string) => {
      click(buttonNamed(view, '翻面'));
      click(buttonNamed(view, grade));
    };
    answer('不会');
    expect(view.host.textContent).toContain('2 / 3');
    expect(view.host.textContent).not.toContain('现在到期');
    answer('会');
    expect(view.host.textContent).toContain('3 / 3');
    expect(view.host.textContent).toContain('とても');
    // A second 不会 does not bring it back again.
    answer('不会');
    expect(view.host.textContent).toContain('本轮复习完成（2 张）');
    expect(JSON.parse(localStorage.getItem(SRS_KEY)!)[TOTEMO].lapses).toBe(2);
  });

  it('switching direction keeps the card flipped and shows the other faces', () => {
    const view = mount(<ReviewSession entries={[entry(TABERU)]} onExit={() => {}} />);
    // A click on the card itself flips it.
    click(view.$$('div').find((d) => d.textContent === '食べる点击翻面') ?? null);
    expect(view.host.textContent).toContain('吃；维持生活；过活');
    click(buttonNamed(view, '中→日'));
    expect(view.host.textContent).toContain('食べる（たべる · taberu）');
    expect(buttonNamed(view, '不会')).not.toBeNull();
  });

  it('shows the summary when the current favorite is no longer listed', () => {
    const view = mount(<ReviewSession entries={[entry(TABERU)]} onExit={() => {}} />);
    view.unmount();
    const again = mount(<ReviewSession entries={[]} onExit={() => {}} />);
    expect(again.host.textContent).toContain('本轮复习完成（0 张）');
  });
});
