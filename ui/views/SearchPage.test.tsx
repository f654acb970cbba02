import { useState } from 'preact/hooks';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { entryAt, indexOfEntryId } from '../dictionary/load';
import { loadFixture } from '../test/fixture';
import { advance, click, mount, press, type } from '../test/render';
import { SearchPage, type SearchPageProps } from './SearchPage';

beforeAll(() => loadFixture());
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

function Harness(props: Partial<SearchPageProps> & { initial?: string; onQuery?: (q: string) => void }) {
  const [query, setQuery] = useState(props.initial ?? '');
  return (
    <SearchPage
      query={query}
      setQuery={(q) => {
        props.onQuery?.(q);
        setQuery(q);
      }}
      onOpen={props.onOpen ?? (() => {})}
      onOpenKanji={props.onOpenKanji ?? (() => {})}
      history={props.history ?? []}
      onRemoveHistory={props.onRemoveHistory ?? (() => {})}
      favs={props.favs ?? []}
      onToggleFav={props.onToggleFav ?? (() => {})}
    />
  );
}

const page = (props: Parameters<typeof Harness>[0] = {}) => {
  const view = mount(<Harness {...props} />);
  return { ...view, input: view.$('.search-box input') as HTMLInputElement };
};
const forms = (view: ReturnType<typeof page>) => view.$$('.rr-form').map((n) => n.textContent);

describe('debounce', () => {
  it('searches once the query has rested 120 ms; each edit restarts the wait', () => {
    const view = page();
    type(view.input, 't');
    expect(view.$('.home')).toBeNull();
    expect(view.$('.results-count')?.textContent).toBe('未找到结果');
    advance(100);
    type(view.input, 'taberu');
    advance(119);
    expect(view.$$('.result-row')).toHaveLength(0);
    advance(1);
    expect(forms(view)[0]).toBe('食べる');
    expect(view.$('.results-count')?.textContent).toBe(`共 ${view.$$('.result-row').length} 条结果`);
  });

  it('shows the results of a kept query at once and focuses the box', () => {
    const view = page({ initial: 'たべました' });
    expect(forms(view)[0]).toBe('食べる');
    expect(document.activeElement).toBe(view.input);
  });

  it('brings the home block back at once when the box is emptied', () => {
    const view = page({ initial: 'taberu' });
    type(view.input, '');
    expect(view.$('.home')).not.toBeNull();
  });
});

describe('Enter', () => {
  it('opens the first result on screen, even while a newer edit waits', () => {
    const onOpen = vi.fn();
    const view = page({ initial: 'taberu', onOpen });
    type(view.input, 'taberuzzzz');
    press(view.input, 'Enter');
    expect(onOpen).toHaveBeenCalledWith(indexOfEntryId(1358280));
  });

  it.each([
    ['no results', 'zzzzqqq', {}],
    ['an IME composition', 'taberu', { isComposing: true }],
    ['another key', 'taberu', { key: 'a' }],
  ])('does nothing with %s', (_, query, init) => {
    const onOpen = vi.fn();
    const view = page({ initial: query, onOpen });
    press(view.input, (init as { key?: string }).key ?? 'Enter', init);
    expect(onOpen).not.toHaveBeenCalled();
  });
});

describe('home block', () => {
  it('counts a query of spaces as blank but still offers to clear it', () => {
    const onQuery = vi.fn();
    const view = page({ initial: '   ', onQuery });
    expect(view.$('.home')).not.toBeNull();
    click(view.$('.search-box .icon-btn'));
    expect(onQuery).toHaveBeenCalledWith('');
    expect(view.$('.search-box .icon-btn')).toBeNull();
  });

  it('fills the box from a chip; its ✕ removes only that chip', () => {
    const onRemoveHistory = vi.fn();
    const view = page({ history: ['寿司', 'taberu'], onRemoveHistory });
    const chips = view.$$('.chip.hist');
    expect(chips.map((c) => c.firstChild?.textContent)).toEqual(['寿司', 'taberu']);
    click(chips[0].querySelector('.chip-x') as HTMLElement);
    expect(onRemoveHistory).toHaveBeenCalledWith('寿司');
    expect(view.input.value).toBe('');
    click(chips[1].querySelector('.chip-run') as HTMLElement);
    expect(view.input.value).toBe('taberu');
    expect(onRemoveHistory).toHaveBeenCalledTimes(1);
  });

  it('shows the word of the day and the input tip', () => {
    const onOpen = vi.fn();
    const view = page({ onOpen });
    click(view.$('.wotd'));
    expect(onOpen).toHaveBeenCalledOnce();
    expect(view.$('.home-tip')?.textContent).toBe('支持混合输入：寿司、たべる、taberu、跑步、delicious');
  });
});

describe('results', () => {
  it.each([
    ['食', '食'],
    ['\u3000食 ', '食'],
    ['𠮟', null],
    ['食べ', null],
  ])('query %j shows the kanji card %s', (query, ch) => {
    const onOpenKanji = vi.fn();
    const view = page({ initial: query, onOpenKanji });
    const card = view.$('.kanji-hint-row .kanji-card');
    expect(card?.querySelector('.kc-char')?.textContent ?? null).toBe(ch);
    if (card) {
      click(card);
      expect(onOpenKanji).toHaveBeenCalledWith(ch);
    }
  });

  it('stars without opening; the rest of the line opens', () => {
    const onOpen = vi.fn();
    const onToggleFav = vi.fn();
    const view = page({ initial: 'taberu', onOpen, onToggleFav, favs: [1358280] });
    const row = view.$$('.result-row')[0];
    const star = row.querySelector('.star') as HTMLElement;
    expect(star.textContent).toBe('★');
    expect(star.title).toBe('取消收藏');
    click(star);
    expect(onToggleFav).toHaveBeenCalledWith(1358280);
    expect(onOpen).not.toHaveBeenCalled();
    click(row.querySelector('.rr-gloss') as HTMLElement);
    expect(onOpen).toHaveBeenCalledWith(indexOfEntryId(1358280));
    expect(row.querySelector('.rr-romaji')?.textContent).toBe('taberu');
    expect(entryAt(indexOfEntryId(1358280)).w).toBe(46);
    expect([...row.querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(['N5', '常用']);
  });
});
