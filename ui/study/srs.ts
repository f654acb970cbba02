// Spaced-repetition state per entry id, read from storage afresh at every use.
import { SRS_KEY, readStored, writeStored } from './storage';

export interface SrsRecord {
  reps: number;
  lapses: number;
  dueAt: number;
}

export type SrsMap = Record<string, SrsRecord>;

/** 0 不会, 1 模糊, 2 会 */
export type ReviewGrade = 0 | 1 | 2;

export const DAY_MS = 86_400_000;

export function loadSrsMap(): SrsMap {
  return readStored<SrsMap>(SRS_KEY, {});
}

export function saveSrsMap(map: SrsMap): void {
  writeStored(SRS_KEY, map);
}

export function scheduleReview(prev: SrsRecord | null | undefined, grade: ReviewGrade, now: number): SrsRecord {
  const reps = prev?.reps ?? 0;
  const lapses = prev?.lapses ?? 0;
  if (grade === 0) return { reps: 0, lapses: lapses + 1, dueAt: now + DAY_MS };
  // Days since the card fell due; negative when answered early.
  let late = prev ? (now - prev.dueAt) / DAY_MS : 1;
  if (late === 0 || Number.isNaN(late)) late = 1;
  const interval = grade === 1 ? Math.max(1, late * 1.3) : prev ? Math.max(2, late * 2.2) : 2;
  return { reps: reps + 1, lapses, dueAt: now + interval * DAY_MS };
}

export function gradeCard(id: number, grade: ReviewGrade): SrsRecord {
  const map = loadSrsMap();
  const record = scheduleReview(map[String(id)], grade, Date.now());
  map[String(id)] = record;
  saveSrsMap(map);
  return record;
}

/** New cards first, then due ones, then the rest; each group keeps the given order. */
export function reviewQueue(ids: number[]): number[] {
  const map = loadSrsMap();
  const now = Date.now();
  const fresh: number[] = [];
  const due: number[] = [];
  const later: number[] = [];
  for (const id of ids) {
    const record = map[String(id)];
    if (!record) fresh.push(id);
    else if (record.dueAt <= now) due.push(id);
    else later.push(id);
  }
  return [...fresh, ...due, ...later];
}

export function cardStatusLabel(id: number): string | null {
  const record = loadSrsMap()[String(id)];
  if (!record) return '新卡';
  if (record.lapses > 0) return `易错 · 已学 ${record.reps} 次`;
  if (record.reps > 0) return `已学 ${record.reps} 次`;
  return null;
}
