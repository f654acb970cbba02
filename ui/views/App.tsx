import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { currentStore } from '../dictionary/load';
import { apiToggleFavorite } from '../account/client';
import { FavoritesHolder, HistoryHolder, ThemeHolder } from '../study/holders';
import { sourceNames } from './display';
import { EntryDetail } from './EntryDetail';
import { FavoritesPage } from './FavoritesPage';
import { KanjiOverlay } from './KanjiOverlay';
import { appMeta, TTS_ERROR_EVENT } from '../platform/platform';
import { ReaderPage } from './ReaderPage';
import { SearchPage } from './SearchPage';
import { SettingsPage } from './SettingsPage';
import { useHolder } from './useHolder';
import { useStorageNotice } from './useStorageNotice';
import { loadThroughDictionary, useDictionaryLoad, type LoadFn, type Progress } from './useDictionary';
import { useHostTheme } from './useHostTheme';

export type Section = 'search' | 'read' | 'favs' | 'settings';

export const SECTIONS: readonly { value: Section; icon: string; label: string }[] = [
  { value: 'search', icon: '🔍', label: '查词' },
  { value: 'read', icon: '📖', label: '阅读' },
  { value: 'favs', icon: '⭐', label: '收藏' },
  { value: 'settings', icon: '\u2699\uFE0F', label: '设置' },
];

export const SPEECH_TOAST_MS = 4000;
export const FALLBACK_VERSION = `v${__VELTORI_VERSION__}`;

/** The loading bar's label: the rounded percent after the step's name. */
export function progressText({ pct, label }: Progress): string {
  return `${label} ${Math.floor(pct + 0.5)}%`;
}

/** The sections, as the sidebar lists them on wide screens and the bottom bar on narrow ones. */
function SectionNav({
  section,
  onPick,
  place,
}: {
  section: Section;
  onPick: (s: Section) => void;
  place: 'side' | 'bottom';
}) {
  const item = place === 'side' ? 'side-item' : 'bn-item';
  return (
    <nav class={place === 'side' ? 'side-nav' : 'bottom-nav'}>
      {SECTIONS.map((s) => (
        <button key={s.value} class={`${item}${section === s.value ? ' on' : ''}`} onClick={() => onPick(s.value)}>
          <span class={place === 'side' ? 'side-ico' : 'bn-ico'}>{s.icon}</span>
          {place === 'side' ? s.label : <span class="bn-label">{s.label}</span>}
        </button>
      ))}
    </nav>
  );
}

/** The speech failure to show, cleared SPEECH_TOAST_MS after it came. */
function useSpeechError(): string {
  const [speechError, setSpeechError] = useState('');
  useEffect(() => {
    const timers: number[] = [];
    const onError = (event: Event) => {
      const detail = (event as CustomEvent).detail;
      setSpeechError(detail ? String(detail) : '朗读失败');
      // Not reset by later events: the earliest timer clears the toast.
      timers.push(window.setTimeout(() => setSpeechError(''), SPEECH_TOAST_MS));
    };
    window.addEventListener(TTS_ERROR_EVENT, onError);
    return () => {
      window.removeEventListener(TTS_ERROR_EVENT, onError);
      timers.forEach((t) => clearTimeout(t));
    };
  }, []);
  return speechError;
}

/** The version the host reports, else the one this build was made as. */
function useAppVersion(): string {
  const [version, setVersion] = useState(FALLBACK_VERSION);
  useEffect(() => {
    let live = true;
    appMeta().then((meta) => {
      if (live && meta) setVersion(`v${meta.version}`);
    });
    return () => {
      live = false;
    };
  }, []);
  return version;
}

export interface AppProps {
  /** Starts the dictionary load; tests pass their own. */
  load?: LoadFn;
  favorites?: FavoritesHolder;
}

export function App({ load = loadThroughDictionary, favorites }: AppProps) {
  const [favHolder] = useState(() => favorites ?? new FavoritesHolder(apiToggleFavorite));
  const [historyHolder] = useState(() => new HistoryHolder());
  const [themeHolder] = useState(() => new ThemeHolder());
  const fav = useHolder(favHolder);
  const hist = useHolder(historyHolder);
  const theme = useHolder(themeHolder);

  const [section, setSection] = useState<Section>('search');
  const { progress, quiet, loadError } = useDictionaryLoad(load);
  const [openIdx, setOpenIdx] = useState<number | null>(null);
  const [openQuery, setOpenQuery] = useState('');
  const [openKanji, setOpenKanji] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const version = useAppVersion();
  const speechError = useSpeechError();
  const [storageNotice, dismissStorageNotice] = useStorageNotice();

  useEffect(() => () => themeHolder.dispose(), [themeHolder]);
  useHostTheme(theme.theme);

  useLayoutEffect(() => {
    if (!progress && !loadError) {
      performance.mark('veltori:committed');
      // A task queued from the next animation frame runs once that frame is painted.
      requestAnimationFrame(() => setTimeout(() => performance.mark('veltori:frame')));
    }
  }, [progress, loadError]);

  const openEntry = (idx: number, text: string) => {
    historyHolder.push(text);
    if (idx >= 0) {
      setOpenQuery(text);
      setOpenIdx(idx);
    }
  };

  if (loadError !== null) {
    return (
      <div class="load-screen">
        <div class="logo">栞</div>
        <div class="load-title">数据加载失败</div>
        <div class="load-label">{loadError}</div>
      </div>
    );
  }
  if (progress && quiet) return <div class="load-screen" />;
  if (progress) {
    return (
      <div class="load-screen">
        <div class="logo">栞</div>
        <div class="load-title">Veltori</div>
        <div class="bar">
          <div class="bar-fill" style={{ width: `${Math.max(4, progress.pct)}%` }} />
        </div>
        <div class="load-label">{progressText(progress)}</div>
      </div>
    );
  }

  const store = currentStore();
  let page;
  if (section === 'search') {
    page = (
      <SearchPage
        query={query}
        setQuery={setQuery}
        onOpen={(idx) => openEntry(idx, query)}
        onOpenKanji={setOpenKanji}
        history={hist.history}
        onRemoveHistory={(text) => historyHolder.remove(text)}
        favs={fav.favs}
        onToggleFav={(id) => favHolder.toggle(id)}
      />
    );
  } else if (section === 'read') {
    page = (
      <ReaderPage
        favs={fav.favs}
        onToggleFav={(id) => favHolder.toggle(id)}
        onOpen={(idx, form) => {
          setOpenQuery(form);
          setOpenIdx(idx);
        }}
      />
    );
  } else if (section === 'favs') {
    page = (
      <FavoritesPage
        favs={fav.favs}
        onClear={() => favHolder.clear()}
        onToggleFav={(id) => favHolder.toggle(id)}
        onOpen={(idx) => openEntry(idx, '')}
        onAdopt={(ids) => favHolder.adopt(ids)}
      />
    );
  } else {
    page = (
      <SettingsPage
        historyCount={hist.history.length}
        favCount={fav.favs.length}
        onClearHistory={() => historyHolder.clear()}
        onClearFavs={() => favHolder.clear()}
        onRestoreFavs={(ids) => favHolder.adopt(ids)}
        favs={fav.favs}
        theme={theme.theme}
        setTheme={(choice) => themeHolder.setTheme(choice)}
      />
    );
  }

  return (
    <div class="app">
      <aside class="sidebar">
        <div class="brand">
          <span class="brand-logo">栞</span>
          <span class="brand-name">Veltori</span>
        </div>
        <SectionNav section={section} onPick={setSection} place="side" />
        <div class="side-foot">
          <span class="side-ver">{version}</span>
          <span class="side-src">{sourceNames(store?.meta.src ?? '', store?.meta.kanjiSrc ?? '')}</span>
        </div>
      </aside>
      <main class="main">{page}</main>
      <SectionNav section={section} onPick={setSection} place="bottom" />
      {speechError && (
        <div class="toast" role="alert" style={{ zIndex: 90 }}>
          {speechError}
        </div>
      )}
      {storageNotice && (
        <div class="toast storage-notice" style={{ zIndex: 91 }} onClick={dismissStorageNotice}>
          {storageNotice}
        </div>
      )}
      {openIdx !== null && (
        <EntryDetail
          idx={openIdx}
          query={openQuery}
          isFav={(id) => fav.isFav(id)}
          onToggleFav={(id) => favHolder.toggle(id)}
          onClose={() => setOpenIdx(null)}
          onOpenKanji={setOpenKanji}
        />
      )}
      {openKanji !== null && <KanjiOverlay character={openKanji} onClose={() => setOpenKanji(null)} />}
    </div>
  );
}
