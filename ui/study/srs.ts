// Spaced-repetition state per entry id, read from storage afresh at every use.
import { SRS_KEY, readStored, writeStored } from './storage';

export interface SrsRecord {
  reps: number;
  lapses: number;
  dueAt: number;
  /** When the card was last answered (ms). Records written before it existed lack it. */
  reviewedAt?: number;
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

/**
 * The interval grows with the time since the previous answer, so a card answered on time
 * is next due about 1.3 (模糊) or 2.2 (会) times later than last. Records without a previous
 * answer time fall back to the days since the card fell due.
 */
export function scheduleReview(prev: SrsRecord | null | undefined, grade: ReviewGrade, now: number): SrsRecord {
  const reps = prev?.reps ?? 0;
  const lapses = prev?.lapses ?? 0;
  if (grade === 0) return { reps: 0, lapses: lapses + 1, dueAt: now + DAY_MS, reviewedAt: now };
  let days = 1;
  if (prev) {
    const since = typeof prev.reviewedAt === 'number' && Number.isFinite(prev.reviewedAt) ? prev.reviewedAt : null;
    days = since !== null ? (now - since) / DAY_MS : (now - prev.dueAt) / DAY_MS;
    if (days === 0 || Number.isNaN(days)) days = 1;
  }
  const interval = grade === 1 ? Math.max(1, days * 1.3) : prev ? Math.max(2, days * 2.2) : 2;
  return { reps: reps + 1, lapses, dueAt: now + interval * DAY_MS, reviewedAt: now };
}

export function gradeCard(id: number, grade: ReviewGrade): SrsRecord {
  const map = loadSrsMap();
  const record = scheduleReview(map[String(id)], grade, Date.now());
  map[String(id)] = record;
  saveSrsMap(map);
  return record;
}

export interface QueueGroups {
  fresh: number[];
  due: number[];
  later: number[];
}

/** The ids split into new, due now and not yet due (early); each group keeps the given order. */
export function queueGroups(ids: number[]): QueueGroups {
  const map = loadSrsMap();
  const now = Date.now();
  const groups: QueueGroups = { fresh: [], due: [], later: [] };
  for (const id of ids) {
    const record = map[String(id)];
    if (!record) groups.fresh.push(id);
    else if (record.dueAt <= now) groups.due.push(id);
    else groups.later.push(id);
  }
  return groups;
}

/** New cards first, then due ones, then the rest; each group keeps the given order. */
export function reviewQueue(ids: number[]): number[] {
  const { fresh, due, later } = queueGroups(ids);
  return [...fresh, ...due, ...later];
}

export function cardStatusLabel(id: number): string | null {
  const record = loadSrsMap()[String(id)];
  if (!record) return '新卡';
  if (record.lapses > 0) return `易错 · 已学 ${record.reps} 次`;
  if (record.reps > 0) return `已学 ${record.reps} 次`;
  return null;
}
