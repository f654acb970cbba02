// The favorites: list with filter, review, Anki export, clearing, and the account card.
import { useState } from 'preact/hooks';
import { entryAt } from '../dictionary/load';
import { dictionary } from '../dictionary/dictionary';
import { useFavoriteIndexes } from './useDictionary';
import type { DictionaryEntry } from '../dictionary/records';
import { accountServiceConfigured } from '../account/client';
import { AccountCard, useAccount } from './AccountCard';
import { trimSpace } from '../study/holders';
import { ClearFavorites } from './ClearFavorites';
import { exportCsv } from './exportFavorites';
import { ResultRow } from './ResultRow';
import { useShown } from './useShown';
import { useToast } from './useToast';
import { ReviewSession } from './ReviewSession';

export interface FavoritesPageProps {
  favs: number[];
  onClear: () => void;
  onToggleFav: (id: number) => void;
  onOpen: (idx: number) => void;
  onAdopt: (ids: number[]) => void;
}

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
  const account = useAccount(syncReady, favs, onAdopt);
  const [reviewing, setReviewing] = useState(false);
  const shown = useShown();

  const listed = useFavoriteIndexes(favs).filter((idx) => matchesFilter(entryAt(idx), filter));

  if (reviewing && listed.length > 0) {
    return (
      <div class="page">
        <ReviewSession entries={listed.map(entryAt)} onExit={() => setReviewing(false)} />
      </div>
    );
  }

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
      <AccountCard syncReady={syncReady} account={account} />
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
