// The favorites list. Review, export, filter and the account card come with the study work.
import { entryAt, indexOfEntryId } from '../dictionary/load';
import { ResultRow } from './ResultRow';

export interface FavoritesPageProps {
  favs: number[];
  onClear: () => void;
  onToggleFav: (id: number) => void;
  onOpen: (idx: number) => void;
  onAdopt: (ids: number[]) => void;
}

export function FavoritesPage({ favs, onToggleFav, onOpen }: FavoritesPageProps) {
  const listed = favs.map(indexOfEntryId).filter((idx) => idx >= 0);
  return (
    <div class="page">
      <div class="page-head">
        <h2>⭐ 收藏 ({favs.length})</h2>
      </div>
      {favs.length === 0 ? (
        <div class="empty">
          <div class="empty-emoji">☆</div>
          <p>还没有收藏词条</p>
          <p class="empty-sub">在词条详情页点击 ☆ 即可收藏，收藏的词会保存在本地</p>
        </div>
      ) : (
        listed.map((idx) => (
          <ResultRow key={idx} idx={idx} onOpen={onOpen} isFav onToggleFav={() => onToggleFav(entryAt(idx).i)} />
        ))
      )}
    </div>
  );
}
