// Usage: node sentence-readings.js EXAMPLES_DIR > readings.tsv
// Writes "sentence<TAB>reading" for every example sentence in the folder's
// .tsv files (id<TAB>japanese<TAB>chinese rows; blank lines and lines starting
// with # skipped): words in kanji or hiragana read in hiragana, katakana words
// as written, everything else (punctuation, digits, Latin letters, words the
// analyser does not know) as written. kuromoji and the IPADIC dictionary it
// ships do the analysis, so the same sentences always give the same output.
'use strict';
const fs = require('fs');
const path = require('path');
const kuromoji = require('kuromoji');

const dicPath = path.join(path.dirname(require.resolve('kuromoji')), '..', 'dict');

const toHiragana = (s) => s.replace(/[\u30A1-\u30F6]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0x60));
const isKatakanaWord = (s) => /^[\u30A0-\u30FF]+$/.test(s);
const hasKanjiOrKana = (s) => /[\u3041-\u3096\u30A1-\u30FA\u3400-\u9FFF\uF900-\uFAFF\u3005]/.test(s);

// IPADIC reads 日本 as にっぽん; everyday speech says にほん.
const READING_FIXES = new Map([['日本', 'にほん']]);

function readingOf(tokenizer, sentence) {
  let out = '';
  for (const t of tokenizer.tokenize(sentence)) {
    const surface = t.surface_form;
    if (READING_FIXES.has(surface)) out += READING_FIXES.get(surface);
    else if (isKatakanaWord(surface) || !hasKanjiOrKana(surface) || !t.reading || t.reading === '*') out += surface;
    else out += toHiragana(t.reading);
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
  process.stdout.write(list.map((s) => `${s}\t${readingOf(tokenizer, s)}\n`).join(''));
});
