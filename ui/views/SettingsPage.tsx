import { useEffect, useState } from 'preact/hooks';
import { currentStore } from '../dictionary/load';
import { ClearFavorites } from './ClearFavorites';
import { shareAlikeLicences } from './display';
import { appMeta, inDesktopHost, type AppMeta } from '../platform/platform';

export const THEME_OPTIONS: readonly { value: string; label: string }[] = [
  { value: 'auto', label: '跟随系统' },
  { value: 'light', label: '浅色' },
  { value: 'dark', label: '深色' },
];

export const SHELL_FALLBACK = 'WebKitGTK 桌面端';

export interface SettingsPageProps {
  historyCount: number;
  favCount: number;
  onClearHistory: () => void;
  onClearFavs: () => void;
  /** Puts back the favorites cleared a moment ago. */
  onRestoreFavs: (ids: number[]) => void;
  favs: number[];
  theme: string;
  setTheme: (theme: string) => void;
}

export function SettingsPage(props: SettingsPageProps) {
  const { historyCount, favCount, onClearHistory, onClearFavs, onRestoreFavs, favs, theme, setTheme } = props;
  const [meta, setMeta] = useState<AppMeta | null>(null);
  useEffect(() => {
    let live = true;
    appMeta().then((answer) => {
      if (live && answer) setMeta(answer);
    });
    return () => {
      live = false;
    };
  }, []);

  const store = currentStore();
  const wordSrc = store?.meta.src ?? '';
  const kanjiSrc = store?.meta.kanjiSrc ?? '';
  const licence = shareAlikeLicences(wordSrc, kanjiSrc).join(' / ') || 'CC BY-SA';
  return (
    <div class="page">
      <div class="page-head">
        <h2>⚙️ 设置</h2>
      </div>
      <section class="card">
        <div class="card-title">外观</div>
        <div class="row">
          <span>主题</span>
          <div class="seg">
            {THEME_OPTIONS.map((option) => (
              <button
                key={option.value}
                class={`seg-btn${theme === option.value ? ' on' : ''}`}
                onClick={() => setTheme(option.value)}
              >
                {option.label}
              </button>
            ))}
          </div>
        </div>
      </section>
      <section class="card">
        <div class="card-title">数据</div>
        <div class="row">
          <span>词条数量</span>
          <b>{(store?.entryCount ?? 0).toLocaleString()} 条</b>
        </div>
        <div class="row">
          <span>汉字数量</span>
          <b>{(store?.kanjiCount ?? 0).toLocaleString()} 字</b>
        </div>
        <div class="row">
          <span>数据更新</span>
          <b>{store?.meta.updated ?? ''}</b>
        </div>
        {inDesktopHost() && (
          <div class="row">
            <span>运行环境</span>
            <b>{meta ? `${meta.os} · ${meta.arch} · v${meta.version}` : SHELL_FALLBACK}</b>
          </div>
        )}
      </section>
      <section class="card">
        <div class="card-title">本地数据</div>
        <div class="row">
          <span>搜索历史（{historyCount} 条）</span>
          <button class="btn ghost danger" disabled={historyCount === 0} onClick={onClearHistory}>
            清空
          </button>
        </div>
        <div class="row">
          <span>收藏（{favCount} 条）</span>
          <ClearFavorites favs={favs} onClear={onClearFavs} onRestore={onRestoreFavs} whenEmpty="disable" />
        </div>
      </section>
      <section class="card">
        <div class="card-title">关于</div>
        <p class="about-p">Veltori — 基于 WebKitGTK 构建的跨平台离线日语词典。</p>
        <p class="about-p">
          词条数据来自 {wordSrc}；汉字数据来自 {kanjiSrc}。
        </p>
        <p class="about-p muted">本作品基于 {licence} 协议开源数据构建，需以相同协议共享。</p>
      </section>
    </div>
  );
}
