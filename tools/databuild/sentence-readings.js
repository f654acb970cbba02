// Usage: node sentence-readings.js EXAMPLES_DIR > readings.tsv
// Writes "sentence<TAB>reading" for every example sentence in the folder's
// .tsv files (id<TAB>japanese<TAB>chinese rows; blank lines and lines starting
// with # skipped): words in kanji or hiragana read in hiragana, katakana words
// as written, everything else (punctuation, digits, Latin letters, words the
// analyser does not know) as written. A sentence with a word in kanji that
// the analyser cannot read, or with a number in kanji, gets no line. kuromoji and the IPADIC dictionary it
// ships do the analysis, so the same sentences always give the same output.
'use strict';
const fs = require('fs');
const path = require('path');
const kuromoji = require('kuromoji');

const dicPath = path.join(path.dirname(require.resolve('kuromoji')), '..', 'dict');

const toHiragana = (s) => s.replace(/[\u30A1-\u30F6]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0x60));
const isKatakanaWord = (s) => /^[\u30A0-\u30FF]+$/.test(s);
const hasKanjiOrKana = (s) => /[\u3041-\u3096\u30A1-\u30FA\u3400-\u9FFF\uF900-\uFAFF\u3005\u3007]/.test(s);

// IPADIC reads 日本 as にっぽん; everyday speech says にほん.
const READING_FIXES = new Map([['日本', 'にほん']]);

const hasKanji = (s) => /[\u3400-\u9FFF\uF900-\uFAFF\u3005\u3007]/.test(s);  // 〇 too: 一九九〇

// The reading, or null when a word in kanji has none (an unknown word) or is
// a number in kanji: IPADIC reads numbers and counters digit by digit (一人
// いちにん, 一階 いちかい, 一九九〇 いちきゅうきゅうれい), and half a reading
// or a wrong one would help neither the reader nor a voice.
function readingOf(tokenizer, sentence) {
  let out = '';
  for (const t of tokenizer.tokenize(sentence)) {
    const surface = t.surface_form;
    const known = t.reading && t.reading !== '*';
    if (t.pos_detail_1 === '数' && hasKanji(surface)) return null;
    if (READING_FIXES.has(surface)) out += READING_FIXES.get(surface);
    else if (isKatakanaWord(surface) || !hasKanjiOrKana(surface)) out += surface;
    else if (known) out += toHiragana(t.reading);
    else if (hasKanji(surface)) return null;
    else out += surface;
  }
  return out;
}

function sentences(dir) {
  const out = new Set();
  for (const name of fs.readdirSync(dir).filter((n) => n.endsWith('.tsv')).sort()) {
    for (const line of fs.readFileSync(path.join(dir, name), 'utf8').split('\n')) {
      const row = line.replace(/\r$/, '');
      if (row === '' || row.startsWith('#')) continue;
      const cols = row.split('\t');
      if (cols.length === 3 && cols[1].trim() !== '') out.add(cols[1].trim());
    }
  }
  return [...out];
}

if (process.argv.length !== 3) {
  process.stderr.write('usage: node sentence-readings.js EXAMPLES_DIR\n');
  process.exit(2);
}
const list = sentences(process.argv[2]);
kuromoji.builder({ dicPath }).build((err, tokenizer) => {
  if (err) {
    process.stderr.write(`sentence-readings: ${err.message || err}\n`);
    process.exit(1);
  }
  const rows = [];
  for (const s of list) {
    const r = readingOf(tokenizer, s);
    if (r !== null) rows.push(`${s}\t${r}\n`);
  }
  process.stdout.write(rows.join(''));
});
