import { Fragment } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { currentStore, entryAt } from '../dictionary/load';
import { isConjugable, toHiragana } from '../engine/engine';
import { GLOSS_SEP, buildCopyText, entryKanji, romajiOf } from './display';
import { EntryBadges } from './EntryBadges';
import { KanjiCard } from './KanjiCard';
import { POS_LABELS, TAG_LABELS, tagLabel } from './labels';
import { copyText, speak } from '../platform/platform';
import { Modal } from './Modal';
import { SpeakButton, StarButton } from './WordButtons';
import type { DictionaryEntry } from '../dictionary/records';
import { useConjugation, useHeadword, useKanjiList } from './useDictionary';

export const DETAIL_TOAST_MS = 1500;

export interface EntryDetailProps {
  idx: number;
  isFav: (id: number) => boolean;
  onToggleFav: (id: number) => void;
  onClose: () => void;
  onOpenKanji: (character: string) => void;
  /** The query the entry was opened from: a written form equal to it is the headword. */
  query?: string;
}

function conjugationInput(entry: DictionaryEntry, word: string) {
  const pos = entry.s[0]?.p[0] ?? '';
  const base = toHiragana(entry.r[0] ?? word);
  return { base, pos, conjugable: isConjugable(pos) && base !== '' };
}

export function EntryDetail({ idx, isFav, onToggleFav, onClose, onOpenKanji, query = '' }: EntryDetailProps) {
  const entry = entryAt(idx);
  const head = useHeadword(idx, query);
  const word = head.word;
  const [toast, setToast] = useState('');
  const timers = useRef<number[]>([]);
  useEffect(() => () => timers.current.forEach((t) => clearTimeout(t)), []);

  const showToast = (text: string) => {
    setToast(text);
    timers.current.push(window.setTimeout(() => setToast(''), DETAIL_TOAST_MS));
  };

  const copy = async () => {
    const ok = await copyText(buildCopyText(entry, word));
    showToast(ok ? '已复制到剪贴板' : '复制失败');
  };

  const input = useMemo(() => conjugationInput(entry, word), [entry, word]);
  const conj = useConjugation(input.base, input.pos, input.conjugable);
  const kanjiChars = useMemo(() => entryKanji(entry), [entry]);
  // Characters the kanji dictionary lacks are skipped.
  const kanji = useKanjiList(kanjiChars);
  const store = currentStore();
  const fav = isFav(entry.i);
  const examples = entry.x ?? [];

  return (
    <Modal
      layer="detail"
      panel="detail-panel"
      onClose={onClose}
      labelledBy="entry-detail-title"
      beside={
        toast && (
          <div class="toast" role="status">
            {toast}
          </div>
        )
      }
    >
      <div class="detail-topbar">
        <button class="icon-btn" title="返回" aria-label="返回" onClick={onClose}>
          ←
        </button>
        <span class="detail-title" id="entry-detail-title">
          词条详情
        </span>
        <div class="detail-actions">
          <SpeakButton word={word} reading={entry.r[0]} named={false} />
          <button class="icon-btn" title="复制" aria-label="复制" onClick={copy}>
            ⧉
          </button>
          <StarButton on={fav} onToggle={() => onToggleFav(entry.i)} />
        </div>
      </div>
      <div class="detail-body">
        <header class="entry-head">
          <h1 class="entry-form" lang="ja">
            {word}
          </h1>
          <EntryBadges entry={entry} />
        </header>
        {entry.k.length > 0 && entry.r.length > 0 && (
          <div class="entry-readings">
            {entry.r.map((reading, n) => {
              const romaji = romajiOf(reading);
              return (
                <button class="entry-reading" key={n} title="朗读" onClick={() => speak(reading)}>
                  <span lang="ja">{reading}</span>
                  {romaji && <i class="romaji">{romaji}</i>}
                </button>
              );
            })}
          </div>
        )}
        {head.others.length > 0 && (
          <div class="entry-alt">
            其他表记：
            {head.others.map((form, n) => (
              <code key={n} lang="ja">
                {form}
              </code>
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
              <div class="sense-zh" lang="zh-CN">
                {sense.c.map((c) => c ?? '').join(GLOSS_SEP)}
              </div>
              {sense.e.length > 0 && (
                <div class="sense-en" lang="en">
                  {sense.e.join('; ')}
                </div>
              )}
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
                  <span class="conj-forms" lang="ja">
                    {row.forms.map((form, m) => (
                      <Fragment key={m}>
                        {m > 0 && '、'}
                        <button class="conj-f" aria-label={`朗读 ${form}`} onClick={() => speak(form)}>
                          {form}
                        </button>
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
                  <span class="ex-jp-text" lang="ja">
                    {ex.j}
                  </span>
                  <button
                    class="icon-btn small"
                    title="朗读例句"
                    aria-label="朗读例句"
                    onClick={() => speak(ex.j, ex.r)}
                  >
                    🔊
                  </button>
                </div>
                {ex.r && (
                  <div class="ex-reading" lang="ja">
                    {ex.r}
                  </div>
                )}
                <div class="ex-zh" lang="zh-CN">
                  {ex.z}
                </div>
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
          词条编号 #{entry.i} · 数据来源 {store?.meta.src ?? ''}
        </div>
      </div>
    </Modal>
  );
}
