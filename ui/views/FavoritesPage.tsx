// The favorites: list with filter, review, Anki export, clearing, and the account card.
import { useEffect, useRef, useState } from 'preact/hooks';
import { entryAt } from '../dictionary/load';
import { dictionary } from '../dictionary/dictionary';
import { useFavoriteIndexes } from './useDictionary';
import type { DictionaryEntry } from '../dictionary/records';
import {
  ApiError,
  accountServiceConfigured,
  apiListFavorites,
  apiLogin,
  apiLogout,
  apiRegister,
  isLoggedIn,
  mergeLocalFavorites,
  restoreSession,
  storedEmail,
} from '../account/client';
import { trimSpace } from '../study/holders';
import { ClearFavorites } from './ClearFavorites';
import { exportCsv } from './exportFavorites';
import { ResultRow } from './ResultRow';
import { useToast } from './useToast';
import { ReviewSession } from './ReviewSession';

export interface FavoritesPageProps {
  favs: number[];
  onClear: () => void;
  onToggleFav: (id: number) => void;
  onOpen: (idx: number) => void;
  onAdopt: (ids: number[]) => void;
}

type Mode = 'login' | 'register';

const FAILURE_MESSAGES: Record<string, string> = {
  'email-taken': '该邮箱已注册，请直接登录',
  'bad-credentials': '邮箱或密码错误',
  'weak-password': '密码至少 8 位',
};

/** Written forms, readings and English glosses ignore case; Chinese glosses match as typed. */
export function matchesFilter(entry: DictionaryEntry, filter: string): boolean {
  const typed = trimSpace(filter);
  if (typed === '') return true;
  const q = typed.toLowerCase();
  if (entry.k.some((k) => k.toLowerCase().includes(q))) return true;
  if (entry.r.some((r) => r.toLowerCase().includes(q))) return true;
  return entry.s.some(
    (sense) => sense.c.some((c) => c !== null && c.includes(typed)) || sense.e.some((e) => e.toLowerCase().includes(q)),
  );
}

export const EXPORT_TOAST_MS = 5000;

export function FavoritesPage({ favs, onClear, onToggleFav, onOpen, onAdopt }: FavoritesPageProps) {
  const [syncReady] = useState(accountServiceConfigured);
  const [filter, setFilter] = useState('');
  const [toast, showToast] = useToast(EXPORT_TOAST_MS);
  const [exporting, setExporting] = useState(false);
  const [email, setEmail] = useState<string | null>(() => (isLoggedIn() ? storedEmail() : null));
  const [emailInput, setEmailInput] = useState('');
  const [password, setPassword] = useState('');
  const [mode, setMode] = useState<Mode>('login');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const [reviewing, setReviewing] = useState(false);
  const shown = useRef(true);
  const favsNow = useRef(favs);
  favsNow.current = favs;

  // Each visit checks the sign-in and adopts the account's list; late answers are dropped.
  useEffect(() => {
    shown.current = true;
    if (!syncReady) return;
    restoreSession().then(async (address) => {
      if (!shown.current) return;
      setEmail(address);
      if (!address) return;
      const list = await apiListFavorites();
      if (list && shown.current) onAdopt(list);
    });
    return () => {
      shown.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per visit, by design
  }, []);

  const listed = useFavoriteIndexes(favs).filter((idx) => matchesFilter(entryAt(idx), filter));

  if (reviewing && listed.length > 0) {
    return (
      <div class="page">
        <ReviewSession entries={listed.map(entryAt)} onExit={() => setReviewing(false)} />
      </div>
    );
  }

  const submit = async () => {
    setMessage('');
    const address = trimSpace(emailInput);
    if (address === '' || password.length < 8) {
      setMessage('请输入邮箱和至少 8 位的密码');
      return;
    }
    setBusy(true);
    try {
      const answer = await (mode === 'login' ? apiLogin : apiRegister)(address, password);
      if (!shown.current) return;
      setEmail(answer.user.email);
      setPassword('');
      // Local favorites the account lacks are sent first, so signing in loses none of them.
      const merged = await mergeLocalFavorites(favsNow.current);
      const list = merged.list ?? (await apiListFavorites());
      if (!shown.current) return;
      if (list) onAdopt(list);
      const count = (typeof answer.merged === 'number' ? answer.merged : 0) + merged.added;
      setMessage(count > 0 ? `已同步 ${count} 条收藏` : '登录成功');
    } catch (error) {
      const code = error instanceof ApiError ? error.code : undefined;
      if (shown.current) setMessage((code && FAILURE_MESSAGES[code]) || '网络错误，请重试');
    } finally {
      if (shown.current) setBusy(false);
    }
  };

  const exportListed = async () => {
    const count = listed.length;
    setExporting(true);
    let message: string;
    try {
      message = await exportCsv(await dictionary().ankiCsv(listed), count);
    } catch {
      message = '导出失败';
    }
    if (!shown.current) return;
    setExporting(false);
    if (message) showToast(message);
  };

  const signOut = async () => {
    try {
      await apiLogout();
    } catch {
      // Signed out locally all the same.
    }
    if (!shown.current) return;
    setEmail(null);
    setMessage('已退出（收藏保留在本机）');
  };

  return (
    <div class="page">
      <div class="page-head">
        <h2>⭐ 收藏 ({favs.length})</h2>
        <div class="page-actions">
          {favs.length > 0 && (
            <>
              <button class="btn" onClick={() => setReviewing(true)}>
                开始复习
              </button>
              <button class="btn ghost" title="导出 Anki CSV（含 BOM）" disabled={exporting} onClick={exportListed}>
                导出 Anki
              </button>
            </>
          )}
          <ClearFavorites favs={favs} onClear={onClear} onRestore={onAdopt} whenEmpty="hide" />
        </div>
      </div>
      <div class="card">
        {!syncReady ? (
          <div class="row">
            <span>云端同步</span>
            <span class="muted">未设置同步服务，收藏只保存在本机</span>
          </div>
        ) : email ? (
          <>
            <div class="row">
              <span>
                👤 {email} <i class="sync-badge">已同步</i>
              </span>
              <button class="btn ghost" onClick={signOut}>
                退出
              </button>
            </div>
            {message !== '' && (
              <div class="row">
                <span class="muted">{message}</span>
              </div>
            )}
          </>
        ) : (
          <>
            <div class="row">
              <span>云端同步</span>
              <div class="seg">
                <button class={mode === 'login' ? 'seg-btn on' : 'seg-btn'} onClick={() => setMode('login')}>
                  登录
                </button>
                <button class={mode === 'register' ? 'seg-btn on' : 'seg-btn'} onClick={() => setMode('register')}>
                  注册
                </button>
              </div>
            </div>
            <input
              class="auth-inline"
              type="email"
              placeholder="邮箱"
              spellcheck={false}
              autocomplete="email"
              value={emailInput}
              onInput={(e) => setEmailInput(e.currentTarget.value)}
            />
            <input
              class="auth-inline"
              type="password"
              placeholder="密码（至少 8 位）"
              autocomplete={mode === 'login' ? 'current-password' : 'new-password'}
              value={password}
              onInput={(e) => setPassword(e.currentTarget.value)}
            />
            <div class="row">
              <span class="muted">{message || '登录后收藏跨设备同步，本机收藏会自动合并'}</span>
              <button class="btn" disabled={busy} onClick={submit}>
                {busy ? '请稍候…' : mode === 'login' ? '登录' : '注册'}
              </button>
            </div>
          </>
        )}
      </div>
      {favs.length === 0 ? (
        <div class="empty">
          <div class="empty-emoji">☆</div>
          <p>还没有收藏词条</p>
          <p class="empty-sub">在词条详情页点击 ☆ 即可收藏，收藏的词会保存在本地</p>
        </div>
      ) : (
        <>
          <div class="search-box small">
            <span class="search-ico">🔍</span>
            <input
              placeholder="在收藏中筛选…"
              spellcheck={false}
              value={filter}
              onInput={(e) => setFilter(e.currentTarget.value)}
            />
          </div>
          {listed.length === 0 ? (
            <div class="empty">
              <p>没有匹配的收藏</p>
            </div>
          ) : (
            listed.map((idx) => (
              <ResultRow key={idx} idx={idx} onOpen={onOpen} isFav onToggleFav={() => onToggleFav(entryAt(idx).i)} />
            ))
          )}
        </>
      )}
      {toast && (
        <div class="toast" role="status">
          {toast}
        </div>
      )}
    </div>
  );
}
