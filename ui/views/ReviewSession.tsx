// Flashcard review of the listed favorites: one pass over a queue fixed when the screen opens.
import { useState } from 'preact/hooks';
import type { CSSProperties } from 'preact';
import type { DictionaryEntry } from '../dictionary/records';
import { indexOfEntryId } from '../dictionary/load';
import { useCardFaces } from './useDictionary';
import type { ReviewDirection } from '../study/cards';
import { cardStatusLabel, gradeCard, queueGroups, type ReviewGrade } from '../study/srs';

// Lengths carry their unit: Preact does not add px to numbers.
type Style = CSSProperties;

const segment = (on: boolean): Style => ({
  padding: '5px 12px',
  borderRadius: '8px',
  fontSize: '12.5px',
  border: 'none',
  cursor: 'pointer',
  background: on ? 'rgba(128,128,128,0.2)' : 'transparent',
  fontWeight: on ? 700 : 400,
  color: 'inherit',
});

// Grey buttons take the page's text colour: white on light grey is unreadable.
const bigButton = (background: string, color = '#fff'): Style => ({
  flex: 1,
  padding: '13px 0',
  borderRadius: '13px',
  fontSize: '15px',
  fontWeight: 700,
  background,
  color,
  border: 'none',
  cursor: 'pointer',
});

const S: Record<string, Style> = {
  wrap: { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: '14px', padding: '18px 0' },
  top: { display: 'flex', flexDirection: 'row', gap: '10px', alignItems: 'center', fontSize: '13px', opacity: 0.75 },
  dirSeg: {
    display: 'flex',
    flexDirection: 'row',
    gap: '2px',
    background: 'rgba(128,128,128,0.12)',
    borderRadius: '10px',
    padding: '3px',
  },
  card: {
    width: '100%',
    maxWidth: '460px',
    minHeight: '240px',
    borderRadius: '18px',
    padding: '34px 26px',
    cursor: 'pointer',
    textAlign: 'center',
    display: 'flex',
    flexDirection: 'column',
    alignItems: 'center',
    justifyContent: 'center',
    gap: '12px',
    border: '1px solid rgba(128,128,128,0.25)',
    boxShadow: '0 6px 24px rgba(0,0,0,0.08)',
    userSelect: 'none',
  },
  word: { fontSize: '42px', fontWeight: 750, lineHeight: 1.25, wordBreak: 'break-all' },
  reading: { fontSize: '17px', opacity: 0.75 },
  gloss: { fontSize: '17px', fontWeight: 600 },
  eng: { fontSize: '13.5px', opacity: 0.7 },
  ex: { fontSize: '14.5px', marginTop: '6px' },
  exZh: { fontSize: '12.5px', opacity: 0.65 },
  hint: { fontSize: '12px', opacity: 0.75 },
  plan: { fontSize: '13px', opacity: 0.75, margin: 0 },
  badge: { fontSize: '11px', background: 'rgba(128,128,128,0.15)', borderRadius: '6px', padding: '2px 8px' },
  gradeRow: { display: 'flex', flexDirection: 'row', gap: '10px', width: '100%', maxWidth: '460px' },
  done: { textAlign: 'center', padding: '40px 0' },
  doneEmoji: { fontSize: '44px', marginBottom: '10px' },
};

const GRADES: Array<[ReviewGrade, string, string]> = [
  [0, '不会', '#c9302c'],
  [1, '模糊', '#a85a00'],
  [2, '会', '#2e7d32'],
];

/** What the pass holds: cards to learn now (new or due) and cards taken early. */
export function planText(now: number, early: number): string {
  return early > 0 ? `现在到期 ${now} 张 · 提前复习 ${early} 张` : `现在到期 ${now} 张`;
}

export interface ReviewSessionProps {
  entries: DictionaryEntry[];
  onExit: () => void;
}

export function ReviewSession({ entries, onExit }: ReviewSessionProps) {
  const [direction, setDirection] = useState<ReviewDirection>('jc');
  // Built once: answers given during the pass do not reorder it. A card answered 不会
  // is appended once more, so it comes back at the end of the pass.
  const [plan] = useState(() => queueGroups(entries.map((e) => e.i)));
  const [queue, setQueue] = useState(() => [...plan.fresh, ...plan.due, ...plan.later]);
  const [repeated, setRepeated] = useState<ReadonlySet<number>>(() => new Set());
  const [position, setPosition] = useState(0);
  const [flipped, setFlipped] = useState(false);
  const [answered, setAnswered] = useState<ReadonlySet<number>>(() => new Set());
  const graded = answered.size;

  const currentId = position < queue.length ? queue[position] : undefined;
  const current = currentId === undefined ? undefined : entries.find((e) => e.i === currentId);
  const faces = useCardFaces(current ? indexOfEntryId(current.i) : -1, direction);

  if (!current || currentId === undefined) {
    return (
      <div style={S.done}>
        <div style={S.doneEmoji}>🎉</div>
        <p>本轮复习完成（{graded} 张）</p>
        <p style={{ fontSize: '13px', opacity: 0.75 }}>未到期卡片会自动排入明天的队列</p>
        <button
          style={{ ...bigButton('rgba(128,128,128,0.25)', 'inherit'), maxWidth: '200px', marginTop: '14px' }}
          onClick={onExit}
        >
          返回收藏
        </button>
      </div>
    );
  }

  const status = cardStatusLabel(current.i);
  const japaneseFront = direction === 'jc';
  const grade = (g: ReviewGrade) => {
    const id = current.i;
    gradeCard(id, g);
    setAnswered((done) => new Set(done).add(id));
    if (g === 0 && !repeated.has(id)) {
      setRepeated((ids) => new Set(ids).add(id));
      setQueue((q) => [...q, id]);
    }
    setFlipped(false);
    setPosition((p) => p + 1);
  };

  return (
    <div style={S.wrap}>
      <div style={S.top}>
        <span>
          {position + 1} / {queue.length}
        </span>
        {status !== null && <span style={S.badge}>{status}</span>}
        <div style={S.dirSeg}>
          <button style={segment(direction === 'jc')} onClick={() => setDirection('jc')}>
            日→中
          </button>
          <button style={segment(direction === 'cj')} onClick={() => setDirection('cj')}>
            中→日
          </button>
        </div>
        <button style={{ ...segment(false), fontSize: '13px' }} onClick={onExit}>
          退出
        </button>
      </div>
      {position === 0 && (
        <p style={S.plan} role="status">
          {planText(plan.fresh.length + plan.due.length, plan.later.length)}
        </p>
      )}
      <div style={S.card} onClick={() => setFlipped((f) => !f)}>
        <div style={S.word} lang={japaneseFront ? 'ja' : 'zh-CN'}>
          {faces.front}
        </div>
        {flipped ? (
          <>
            {faces.back.reading !== '' && (
              <div style={S.reading} lang="ja">
                {faces.back.reading}
              </div>
            )}
            <div style={S.gloss} lang={japaneseFront ? 'zh-CN' : 'en'}>
              {faces.back.gloss}
            </div>
            {faces.back.eng !== '' && (
              <div style={S.eng} lang="en">
                {faces.back.eng}
              </div>
            )}
            {faces.back.ex && (
              <div>
                <div style={S.ex} lang="ja">
                  {faces.back.ex.j}
                </div>
                <div style={S.exZh} lang="zh-CN">
                  {faces.back.ex.z}
                </div>
              </div>
            )}
          </>
        ) : (
          <div style={S.hint}>点击翻面</div>
        )}
      </div>
      {flipped ? (
        <div style={S.gradeRow}>
          {GRADES.map(([g, label, color]) => (
            <button key={g} style={bigButton(color)} onClick={() => grade(g)}>
              {label}
            </button>
          ))}
        </div>
      ) : (
        <div style={{ ...S.gradeRow, maxWidth: '200px' }}>
          <button style={bigButton('rgba(128,128,128,0.3)', 'inherit')} onClick={() => setFlipped(true)}>
            翻面
          </button>
        </div>
      )}
    </div>
  );
}
