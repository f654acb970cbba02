import { Fragment } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { currentStore, entryAt } from '../dictionary/load';
import { isConjugable, toHiragana } from '../engine/engine';
import { GLOSS_SEP, buildCopyText, entryKanji, headword, romajiOf } from './display';
import { EntryBadges } from './EntryBadges';
import { KanjiCard } from './KanjiCard';
import { POS_LABELS, TAG_LABELS, tagLabel } from './labels';
import { copyText, speak } from './platform';
import type { DictionaryEntry } from '../dictionary/records';
import { useConjugation, useKanjiList } from './useDictionary';

export const DETAIL_TOAST_MS = 1500;

export interface EntryDetailProps {
  idx: number;
  isFav: (id: number) => boolean;
  onToggleFav: (id: number) => void;
  onClose: () => void;
  onOpenKanji: (character: string) => void;
}

function conjugationInput(entry: DictionaryEntry) {
  const pos = entry.s[0]?.p[0] ?? '';
  const base = toHiragana(entry.r[0] ?? headword(entry));
  return { base, pos, conjugable: isConjugable(pos) && base !== '' };
}

export function EntryDetail({ idx, isFav, onToggleFav, onClose, onOpenKanji }: EntryDetailProps) {
  const entry = entryAt(idx);
  const word = headword(entry);
  const [toast, setToast] = useState('');
  const timers = useRef<number[]>([]);
  useEffect(() => () => timers.current.forEach((t) => clearTimeout(t)), []);

  const showToast = (text: string) => {
    setToast(text);
    timers.current.push(window.setTimeout(() => setToast(''), DETAIL_TOAST_MS));
  };

  const copy = async () => {
    const ok = await copyText(buildCopyText(entry));
    showToast(ok ? '已复制到剪贴板' : '复制失败');
  };

  const input = useMemo(() => conjugationInput(entry), [entry]);
  const conj = useConjugation(input.base, input.pos, input.conjugable);
  const kanjiChars = useMemo(() => entryKanji(entry), [entry]);
  // Characters the kanji dictionary lacks are skipped.
  const kanji = useKanjiList(kanjiChars);
  const store = currentStore();
  const fav = isFav(entry.i);
  const examples = entry.x ?? [];

  return (
    <div class="detail" onClick={onClose}>
      <div class="detail-panel" onClick={(e) => e.stopPropagation()}>
        <div class="detail-topbar">
          <button class="icon-btn" title="返回" onClick={onClose}>
            ←
          </button>
          <span class="detail-title">词条详情</span>
          <div class="detail-actions">
            <button class="icon-btn" title="朗读" onClick={() => speak(word, entry.r[0])}>
              🔊
            </button>
            <button class="icon-btn" title="复制" onClick={copy}>
              ⧉
            </button>
            <button
              class={`icon-btn star${fav ? ' active' : ''}`}
              title={fav ? '取消收藏' : '收藏'}
              onClick={() => onToggleFav(entry.i)}
            >
              {fav ? '★' : '☆'}
            </button>
          </div>
        </div>
        <div class="detail-body">
          <header class="entry-head">
            <h1 class="entry-form">{word}</h1>
            <EntryBadges entry={entry} />
          </header>
          {entry.k.length > 0 && entry.r.length > 0 && (
            <div class="entry-readings">
              {entry.r.map((reading, n) => {
                const romaji = romajiOf(reading);
                return (
                  <span class="entry-reading" key={n} onClick={() => speak(reading)}>
                    {reading}
                    {romaji && <i class="romaji">{romaji}</i>}
                  </span>
                );
              })}
            </div>
          )}
          {entry.k.length >= 2 && (
            <div class="entry-alt">
              其他表记：
              {entry.k.slice(1).map((form, n) => (
                <code key={n}>{form}</code>
              ))}
            </div>
          )}
          <ol class="senses">
            {entry.s.map((sense, n) => (
              <li class="sense" key={n}>
                <div class="sense-tags">
                  {sense.p.map((p, m) => (
                    <span class="chip pos" key={`p${m}`}>
                      {tagLabel(p, POS_LABELS)}
                    </span>
                  ))}
                  {sense.m.map((tag, m) => (
                    <span class="chip misc" key={`m${m}`}>
                      {tagLabel(tag, TAG_LABELS)}
                    </span>
                  ))}
                </div>
                <div class="sense-zh">{sense.c.map((c) => c ?? '').join(GLOSS_SEP)}</div>
                {sense.e.length > 0 && <div class="sense-en">{sense.e.join('; ')}</div>}
              </li>
            ))}
          </ol>
          {conj.length > 0 && (
            <section class="examples">
              <div class="detail-sec-title">活用变形</div>
              <div class="conj-grid">
                {conj.map((row, n) => (
                  <div class="conj-row" key={n}>
                    <span class="conj-name">{row.name}</span>
                    <span class="conj-forms">
                      {row.forms.map((form, m) => (
                        <Fragment key={m}>
                          {m > 0 && '、'}
                          <span class="conj-f" onClick={() => speak(form)}>
                            {form}
                          </span>
                        </Fragment>
                      ))}
                    </span>
                  </div>
                ))}
              </div>
            </section>
          )}
          {examples.length > 0 && (
            <section class="examples">
              <div class="detail-sec-title">例句</div>
              {examples.map((ex, n) => (
                <div class="example" key={n}>
                  <div class="ex-jp">
                    <span class="ex-jp-text">{ex.j}</span>
                    <button class="icon-btn small" title="朗读例句" onClick={() => speak(ex.j, ex.r)}>
                      🔊
                    </button>
                  </div>
                  <div class="ex-zh">{ex.z}</div>
                  {ex.s === 't' && <span class="ex-src">Tatoeba</span>}
                </div>
              ))}
            </section>
          )}
          {kanjiChars.length > 0 && (
            <section class="kanji-section">
              <div class="detail-sec-title">词条中的汉字</div>
              <div class="kanji-grid">
                {kanji.map((k) => (
                  <KanjiCard key={k.c} k={k} onClick={() => onOpenKanji(k.c)} />
                ))}
              </div>
            </section>
          )}
          <div class="entry-meta">
            词源编号 #{entry.i} · 数据来源 {store?.meta.src ?? ''}
          </div>
        </div>
      </div>
      {toast && <div class="toast">{toast}</div>}
    </div>
  );
}
