import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DAY_MS, cardStatusLabel, gradeCard, loadSrsMap, reviewQueue, scheduleReview, type SrsRecord } from './srs';
import { SRS_KEY } from './storage';

const NOW = Date.UTC(2026, 0, 10, 12);

describe('scheduleReview', () => {
  it.each([
    [2 as const, [2, 4.4, 9.68, 21.296, 46.8512]],
    [1 as const, [1.3, 1.69, 2.197, 2.8561, 3.71293]],
  ])('a card answered %i on time five times in a row is spaced further each time', (grade, intervals) => {
    let record: SrsRecord | null = null;
    let now = NOW;
    const got: number[] = [];
    for (let n = 0; n < 5; n++) {
      record = scheduleReview(record, grade, now);
      got.push((record.dueAt - now) / DAY_MS);
      expect(record.reviewedAt).toBe(now);
      now = record.dueAt;
    }
    got.forEach((days, n) => expect(days).toBeCloseTo(intervals[n], 6));
    expect(record!.reps).toBe(5);
  });

  it.each([
    ['on time after 3 days, 会', 2 as const, NOW - 3 * DAY_MS, NOW, 6.6],
    ['on time after 3 days, 模糊', 1 as const, NOW - 3 * DAY_MS, NOW, 3.9],
    ['a day late after 3 days, 会', 2 as const, NOW - 4 * DAY_MS, NOW - DAY_MS, 8.8],
    ['an hour after the last answer, 会', 2 as const, NOW - DAY_MS / 24, NOW + 2 * DAY_MS, 2],
    ['an hour after the last answer, 模糊', 1 as const, NOW - DAY_MS / 24, NOW + 2 * DAY_MS, 1],
    ['a clock that went back, 会', 2 as const, NOW + DAY_MS, NOW, 2],
  ])('counts from the previous answer: %s', (_name, grade, reviewedAt, dueAt, days) => {
    const got = scheduleReview({ reps: 2, lapses: 0, dueAt, reviewedAt }, grade, NOW);
    expect((got.dueAt - NOW) / DAY_MS).toBeCloseTo(days, 6);
  });

  it('a lapse records its time, so the next on-time answer counts one day', () => {
    const lapse = scheduleReview({ reps: 4, lapses: 0, dueAt: NOW, reviewedAt: NOW - 9 * DAY_MS }, 0, NOW);
    expect(lapse).toEqual({ reps: 0, lapses: 1, dueAt: NOW + DAY_MS, reviewedAt: NOW });
    const next = scheduleReview(lapse, 2, lapse.dueAt);
    expect((next.dueAt - lapse.dueAt) / DAY_MS).toBeCloseTo(2.2, 6);
  });

  // Records stored before the answer time was kept fall back to the days since due.
  const cases: Array<[string, SrsRecord | null, 0 | 1 | 2, number, SrsRecord]> = [
    ['new card, 不会', null, 0, NOW, { reps: 0, lapses: 1, dueAt: NOW + DAY_MS }],
    ['new card, 模糊', null, 1, NOW, { reps: 1, lapses: 0, dueAt: NOW + 1.3 * DAY_MS }],
    ['new card, 会', null, 2, NOW, { reps: 1, lapses: 0, dueAt: NOW + 2 * DAY_MS }],
    [
      'at due time, 模糊',
      { reps: 1, lapses: 0, dueAt: NOW },
      1,
      NOW,
      { reps: 2, lapses: 0, dueAt: NOW + 1.3 * DAY_MS },
    ],
    ['at due time, 会', { reps: 1, lapses: 0, dueAt: NOW }, 2, NOW, { reps: 2, lapses: 0, dueAt: NOW + 2.2 * DAY_MS }],
    [
      '12 hours late, 模糊',
      { reps: 1, lapses: 0, dueAt: NOW - DAY_MS / 2 },
      1,
      NOW,
      { reps: 2, lapses: 0, dueAt: NOW + DAY_MS },
    ],
    [
      '12 hours late, 会',
      { reps: 1, lapses: 0, dueAt: NOW - DAY_MS / 2 },
      2,
      NOW,
      { reps: 2, lapses: 0, dueAt: NOW + 2 * DAY_MS },
    ],
    ['early, 模糊', { reps: 1, lapses: 0, dueAt: NOW + DAY_MS }, 1, NOW, { reps: 2, lapses: 0, dueAt: NOW + DAY_MS }],
    ['early, 会', { reps: 1, lapses: 0, dueAt: NOW + DAY_MS }, 2, NOW, { reps: 2, lapses: 0, dueAt: NOW + 2 * DAY_MS }],
    [
      '10 days late, 模糊',
      { reps: 3, lapses: 1, dueAt: NOW - 10 * DAY_MS },
      1,
      NOW,
      { reps: 4, lapses: 1, dueAt: NOW + 13 * DAY_MS },
    ],
    [
      '10 days late, 会',
      { reps: 3, lapses: 1, dueAt: NOW - 10 * DAY_MS },
      2,
      NOW,
      { reps: 4, lapses: 1, dueAt: NOW + 22 * DAY_MS },
    ],
    ['reps 5, lapses 2, 不会', { reps: 5, lapses: 2, dueAt: NOW }, 0, NOW, { reps: 0, lapses: 3, dueAt: NOW + DAY_MS }],
    [
      'broken due time counts as one day',
      { reps: 1, lapses: 0, dueAt: Number.NaN },
      2,
      NOW,
      { reps: 2, lapses: 0, dueAt: NOW + 2.2 * DAY_MS },
    ],
  ];
  it.each(cases)('%s', (_name, prev, grade, now, expected) => {
    const got = scheduleReview(prev, grade, now);
    expect(got.reps).toBe(expected.reps);
    expect(got.lapses).toBe(expected.lapses);
    expect(got.dueAt).toBeCloseTo(expected.dueAt, 3);
  });
});

describe('stored review records', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });

  it('orders the queue new, due, later', () => {
    localStorage.setItem(
      SRS_KEY,
      JSON.stringify({
        1: { reps: 1, lapses: 0, dueAt: NOW + DAY_MS },
        3: { reps: 1, lapses: 0, dueAt: NOW + DAY_MS },
        4: { reps: 2, lapses: 0, dueAt: NOW - 1 },
        5: { reps: 2, lapses: 0, dueAt: NOW },
      }),
    );
    // A, B, C, D: B never reviewed, D due, A and C tomorrow.
    expect(reviewQueue([1, 2, 3, 4])).toEqual([2, 4, 1, 3]);
    expect(reviewQueue([5, 1, 6])).toEqual([6, 5, 1]);
  });

  it('labels cards by their record', () => {
    expect(cardStatusLabel(7)).toBe('新卡');
    gradeCard(7, 0);
    expect(cardStatusLabel(7)).toBe('易错 · 已学 0 次');
    gradeCard(8, 2);
    expect(cardStatusLabel(8)).toBe('已学 1 次');
    localStorage.setItem(SRS_KEY, JSON.stringify({ 9: { reps: 0, lapses: 0, dueAt: NOW } }));
    expect(cardStatusLabel(9)).toBeNull();
  });

  it.each([
    ['absent', null],
    ['not JSON', '{'],
    ['an array', '[1]'],
    ['a number', '5'],
  ])('a stored map that is %s counts as empty', (_name, stored) => {
    if (stored !== null) localStorage.setItem(SRS_KEY, stored);
    expect(loadSrsMap()).toEqual({});
    expect(cardStatusLabel(1)).toBe('新卡');
  });

  it('keeps a record when the favorite goes and comes back', () => {
    gradeCard(11, 2);
    gradeCard(11, 2);
    expect(cardStatusLabel(11)).toBe('已学 2 次');
    expect(loadSrsMap()['11'].reps).toBe(2);
  });
});
