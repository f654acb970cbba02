// The account card of the favorites page: sign-in or registration, and the signed-in line.
// Its state lives in useAccount, owned by the page, so a review in between keeps it.
import { useEffect, useRef, useState } from 'preact/hooks';
import {
  ApiError,
  apiListFavorites,
  apiLogin,
  apiLogout,
  apiRegister,
  isLoggedIn,
  mergeLocalFavorites,
  passwordLongEnough,
  restoreSession,
  storedEmail,
} from '../account/client';
import { trimSpace } from '../study/holders';
import { useShown } from './useShown';

type Mode = 'login' | 'register';

const FAILURE_MESSAGES: Record<string, string> = {
  'email-taken': '该邮箱已注册，请直接登录',
  'bad-credentials': '邮箱或密码错误',
  'weak-password': '密码至少 8 位',
};

export interface Account {
  email: string | null;
  emailInput: string;
  setEmailInput: (text: string) => void;
  password: string;
  setPassword: (text: string) => void;
  mode: Mode;
  setMode: (mode: Mode) => void;
  busy: boolean;
  message: string;
  submit: () => Promise<void>;
  signOut: () => Promise<void>;
}

/** The sign-in state; each visit checks the session and adopts the account's list. Late answers are dropped. */
export function useAccount(syncReady: boolean, favs: number[], onAdopt: (ids: number[]) => void): Account {
  const [email, setEmail] = useState<string | null>(() => (isLoggedIn() ? storedEmail() : null));
  const [emailInput, setEmailInput] = useState('');
  const [password, setPassword] = useState('');
  const [mode, setMode] = useState<Mode>('login');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');
  const shown = useShown();
  const favsNow = useRef(favs);
  favsNow.current = favs;

  useEffect(() => {
    if (!syncReady) return;
    restoreSession().then(async (address) => {
      if (!shown.current) return;
      setEmail(address);
      if (!address) return;
      const list = await apiListFavorites();
      if (list && shown.current) onAdopt(list);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per visit, by design
  }, []);

  const submit = async () => {
    setMessage('');
    const address = trimSpace(emailInput);
    if (address === '' || !passwordLongEnough(password)) {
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

  return { email, emailInput, setEmailInput, password, setPassword, mode, setMode, busy, message, submit, signOut };
}

export function AccountCard({ syncReady, account }: { syncReady: boolean; account: Account }) {
  const { email, emailInput, setEmailInput, password, setPassword, mode, setMode, busy, message, submit, signOut } =
    account;
  return (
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
  );
}
