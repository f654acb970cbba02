import { act } from 'preact/test-utils';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetAccountClient } from '../account/client';
import { entryAt, indexOfEntryId } from '../dictionary/load';
import { EMAIL_KEY } from '../study/storage';
import { loadFixture } from '../test/fixture';
import { click, mount } from '../test/render';
import { FavoritesPage, matchesFilter, type FavoritesPageProps } from './FavoritesPage';

const TABERU = 1358280;
const KAU = 1405800;
const LOOSE = 1552100; // いい加減, with a null gloss
const OSAKA = 1154680; // English gloss "Ōsaka (city)"

beforeAll(() => loadFixture());
beforeEach(() => {
  localStorage.clear();
  resetAccountClient('');
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
const noService = () =>
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))),
  );

function page(props: Partial<FavoritesPageProps> = {}) {
  const all: FavoritesPageProps = {
    favs: [],
    onClear: vi.fn(),
    onToggleFav: vi.fn(),
    onOpen: vi.fn(),
    onAdopt: vi.fn(),
    ...props,
  };
  return { ...mount(<FavoritesPage {...all} />), props: all };
}

const buttonNamed = (view: ReturnType<typeof mount>, text: string) =>
  view.$$('button').find((b) => b.textContent === text) ?? null;

const submitButton = (view: ReturnType<typeof mount>) =>
  view.$$('.card button.btn').find((b) => !b.classList.contains('ghost')) ?? null;

// Blob.text() would drop the byte-order mark.
const csvText = async (blob: Blob) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(await blob.arrayBuffer());

function fill(input: HTMLInputElement | null, value: string) {
  if (!input) throw new Error('no input');
  act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('matchesFilter', () => {
  it.each([
    [TABERU, '食べ', true],
    [TABERU, 'たべ', true],
    [TABERU, 'taberu', false], // no romaji matching
    [TABERU, '维持', true],
    [TABERU, 'TO EAT', true],
    [TABERU, '  eat ', true],
    [OSAKA, 'ōsaka', true],
    [OSAKA, 'ŌSAKA', true],
    [LOOSE, '相当', true],
    [LOOSE, 'zzz', false],
  ])('entry %i with filter %j → %s', (id, filter, expected) => {
    expect(matchesFilter(entryAt(indexOfEntryId(id)), filter)).toBe(expected);
  });
});

describe('FavoritesPage', () => {
  it('without favorites shows the empty block and the account card, no buttons', async () => {
    noService();
    const view = page();
    await settle();
    expect(view.$('h2')?.textContent).toBe('⭐ 收藏 (0)');
    expect(buttonNamed(view, '开始复习')).toBeNull();
    expect(view.$('.search-box')).toBeNull();
    expect(view.host.textContent).toContain('还没有收藏词条');
    expect(view.host.textContent).toContain('登录后收藏跨设备同步，本机收藏会自动合并');
  });

  it('counts unknown ids but lists only known entries, filtered', async () => {
    noService();
    const view = page({ favs: [999, TABERU, KAU] });
    await settle();
    expect(view.$('h2')?.textContent).toBe('⭐ 收藏 (3)');
    expect(view.$$('.result-row')).toHaveLength(2);
    fill(view.$('.search-box input') as HTMLInputElement, '买');
    expect(view.$$('.result-row')).toHaveLength(1);
    fill(view.$('.search-box input') as HTMLInputElement, 'nothing like it');
    expect(view.host.textContent).toContain('没有匹配的收藏');
  });

  it('exports only the listed entries, in favorites order', async () => {
    noService();
    const blobs: Blob[] = [];
    vi.stubGlobal('URL', {
      ...URL,
      createObjectURL: (b: Blob) => (blobs.push(b), 'blob:x'),
      revokeObjectURL: () => {},
    });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const view = page({ favs: [KAU, 999, TABERU] });
    await settle();
    click(buttonNamed(view, '导出 Anki'));
    await settle();
    let text = await csvText(blobs[0]);
    expect(text.split('\r\n').map((line) => line.split(',')[0])).toEqual(['\uFEFF表记', '"買う"', '"食べる"']);
    expect(view.$('.toast')?.textContent).toMatch(/^已导出 2 条：veltori-favorites-\d{4}-\d\d-\d\d\.csv/);
    fill(view.$('.search-box input') as HTMLInputElement, '吃');
    click(buttonNamed(view, '导出 Anki'));
    await settle();
    text = await csvText(blobs[1]);
    expect(text.split('\r\n')).toHaveLength(2);
  });

  it.each([
    [{ path: '/home/u/veltori-favorites-2026-03-09.csv' }, '已导出 1 条：/home/u/veltori-favorites-2026-03-09.csv'],
    [{ cancelled: true }, null],
    [new Error('Permission denied'), '导出失败：Permission denied'],
  ])('in the desktop host, saves through the host dialog: %j', async (answer, message) => {
    noService();
    const invoke = vi.fn(async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    });
    vi.stubGlobal('__VELTORI__', { invoke });
    resetAccountClient('');
    const view = page({ favs: [TABERU] });
    await settle();
    click(buttonNamed(view, '导出 Anki'));
    await vi.waitFor(() => expect(invoke).toHaveBeenCalled());
    await settle();
    expect(invoke).toHaveBeenCalledWith(
      'plugin:dialog|save_text',
      expect.objectContaining({ name: expect.stringMatching(/^veltori-favorites-\d{4}-\d\d-\d\d\.csv$/) }),
      undefined,
    );
    expect(view.$('.toast')?.textContent ?? null).toBe(message);
  });

  it('without a configured service says so and offers no sign-in', async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    vi.stubGlobal('__VELTORI__', { invoke: vi.fn(async () => null) });
    resetAccountClient('');
    const view = page({ favs: [TABERU] });
    await settle();
    expect(view.host.textContent).toContain('未设置同步服务');
    expect(view.$('input[type=email]')).toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('asks before clearing and can undo', async () => {
    noService();
    const view = page({ favs: [TABERU, KAU] });
    await settle();
    click(buttonNamed(view, '清空'));
    expect(view.props.onClear).not.toHaveBeenCalled();
    expect(view.host.textContent).toContain('清空全部 2 条收藏？');
    click(buttonNamed(view, '取消'));
    expect(view.$('.confirm')).toBeNull();
    click(buttonNamed(view, '清空'));
    click(view.$('.confirm .btn.danger'));
    expect(view.props.onClear).toHaveBeenCalledTimes(1);
    expect(view.$('.toast')?.textContent).toBe('已清空 2 条收藏撤销');
    click(buttonNamed(view, '撤销'));
    expect(view.props.onAdopt).toHaveBeenCalledWith([TABERU, KAU]);
    expect(view.$('.toast')).toBeNull();
  });

  it('reviews the listed entries', async () => {
    noService();
    const view = page({ favs: [TABERU] });
    await settle();
    click(buttonNamed(view, '开始复习'));
    expect(view.host.textContent).toContain('1 / 1');
    click(buttonNamed(view, '退出'));
    expect(view.$('h2')).not.toBeNull();
  });

  it('checks the form before asking the service', async () => {
    const fetchMock = vi.fn(async () => Promise.reject(new TypeError('Failed to fetch')));
    vi.stubGlobal('fetch', fetchMock);
    const view = page();
    await settle();
    fetchMock.mockClear();
    fill(view.$('input[type=email]') as HTMLInputElement, 'a@b.c');
    fill(view.$('input[type=password]') as HTMLInputElement, '1234567');
    click(submitButton(view));
    await settle();
    expect(view.host.textContent).toContain('请输入邮箱和至少 8 位的密码');
    expect(fetchMock).not.toHaveBeenCalled();
    fill(view.$('input[type=email]') as HTMLInputElement, '   ');
    fill(view.$('input[type=password]') as HTMLInputElement, '12345678');
    click(submitButton(view));
    await settle();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    [401, '{"error":"bad-credentials"}', '邮箱或密码错误'],
    [409, '{"error":"email-taken"}', '该邮箱已注册，请直接登录'],
    [400, '{"error":"weak-password"}', '密码至少 8 位'],
    [500, '', '网络错误，请重试'],
  ])('a refusal with status %i shows its message and keeps the form', async (status, body, message) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(body, { status })),
    );
    const view = page();
    await settle();
    fill(view.$('input[type=email]') as HTMLInputElement, 'a@b.c');
    fill(view.$('input[type=password]') as HTMLInputElement, '12345678');
    click(submitButton(view));
    await settle();
    expect(view.host.textContent).toContain(message);
    expect(submitButton(view)?.hasAttribute('disabled')).toBe(false);
  });

  it('signing out without the service still shows the signed-out form', async () => {
    localStorage.setItem(EMAIL_KEY, 'me@example.org');
    resetAccountClient('');
    noService();
    const view = page({ favs: [TABERU] });
    await settle();
    expect(view.host.textContent).toContain('me@example.org');
    click(buttonNamed(view, '退出'));
    await settle();
    expect(view.host.textContent).toContain('已退出（收藏保留在本机）');
    expect(view.$('input[type=email]')).not.toBeNull();
    expect(localStorage.getItem(EMAIL_KEY)).toBeNull();
  });
});
