/*
 * Builds the Chinese fields of kanji records. parseKanjiChinese reads the hand-kept TSV into rows,
 * and pinyinWithToneMarks and cedictCharacterReadings turn CC-CEDICT into each character's marked
 * readings. applyKanjiChinese then checks every row against the records, those readings and the
 * t2s converter. A row writes zh, py and zm into its record only when it raised no problem.
 */
#include "kanji_chinese.h"

#include <algorithm>
#include <unordered_map>

#include "io.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace databuild {
namespace {

// Unlike the isKana test in examples.cpp, this one counts 0x30FC as kana.
bool hasKana(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = veltori::nextCodePoint(s, pos);
    if ((cp >= 0x3041 && cp <= 0x30FF && cp != 0x30FB) || (cp >= 0x31F0 && cp <= 0x31FF) ||
        (cp >= 0xFF66 && cp <= 0xFF9F))
      return true;
  }
  return false;
}

std::vector<std::string> splitOn(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find(sep, from);
    // Each piece is trimmed, and there is always at least one: empty text gives one empty meaning,
    // which applyKanjiChinese reports.
    out.push_back(veltori::trimWhiteSpace(text.substr(from, at == std::string_view::npos ? at : at - from)));
    if (at == std::string_view::npos) return out;
    from = at + sep.size();
  }
}

// Only A to Z change; the bytes of multi-byte UTF-8 characters are left alone, so a tone-marked
// syllable keeps its marks.
std::string lowerAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

}  // namespace

std::vector<KanjiChineseRow> parseKanjiChinese(std::string_view text, std::vector<KanjiChineseProblem>& problems) {
  std::vector<KanjiChineseRow> rows;
  int lineNo = 0;
  for (auto line : splitLines(text)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    auto cols = split(line, '\t');
    if (cols.size() != 4) {
      problems.push_back({lineNo, "expected 4 tab-separated columns (kanji, simplified, pinyin, meanings)"});
      continue;
    }
    KanjiChineseRow row;
    row.line = lineNo;
    row.kanji = veltori::trimWhiteSpace(cols[0]);
    row.simplified = veltori::trimWhiteSpace(cols[1]);
    // Runs of spaces yield empty pieces, which are dropped.
    for (auto p : split(veltori::trimWhiteSpace(cols[2]), ' '))
      if (!p.empty()) row.pinyin.push_back(lowerAscii(std::string(p)));
    row.meanings = splitOn(cols[3], "；");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string pinyinWithToneMarks(std::string_view numbered) {
  std::string s = lowerAscii(std::string(numbered));
  // u: and v become ü first so that this vowel can take a mark; the tone digit is read only at the
  // very end.
  for (std::size_t at; (at = s.find("u:")) != std::string::npos;) s.replace(at, 2, "ü");
  for (std::size_t at; (at = s.find('v')) != std::string::npos;) s.replace(at, 1, "ü");
  int tone = 0;
  if (!s.empty() && s.back() >= '1' && s.back() <= '5') {
    tone = s.back() - '0';
    s.pop_back();
  }
  if (tone == 0 || tone == 5) return s;
  static const std::unordered_map<std::string, std::vector<std::string>> marks = {
      {"a", {"ā", "á", "ǎ", "à"}}, {"e", {"ē", "é", "ě", "è"}}, {"i", {"ī", "í", "ǐ", "ì"}},
      {"o", {"ō", "ó", "ǒ", "ò"}}, {"u", {"ū", "ú", "ǔ", "ù"}}, {"ü", {"ǖ", "ǘ", "ǚ", "ǜ"}}};
  // The mark goes on a or e, on the o of ou, else on the last vowel.
  std::size_t at = s.find('a');
  if (at == std::string::npos) at = s.find('e');
  if (at == std::string::npos && s.find("ou") != std::string::npos) at = s.find("ou");
  std::size_t len = 1;
  // Otherwise the last of i, o, u and ü wins: gui4 finds u and then i and gives guì, and lu:4 (by
  // now lü) gives lǜ. ü is two bytes in UTF-8, hence len 2 and the extra ++n.
  if (at == std::string::npos) {
    for (std::size_t n = 0; n < s.size(); ++n) {
      if (s.compare(n, 2, "ü") == 0) {
        at = n;
        len = 2;
        ++n;
      } else if (std::string_view("iou").find(s[n]) != std::string_view::npos) {
        at = n;
        len = 1;
      }
    }
  }
  if (at == std::string::npos) return s;  // m2, ng2: no vowel to mark
  // tone - 1 picks one of the four marks: hao3 puts ǎ on the a and gives hǎo.
  s.replace(at, len, marks.at(s.substr(at, len))[static_cast<std::size_t>(tone - 1)]);
  return s;
}

std::map<std::string, std::set<std::string>> cedictCharacterReadings(const std::vector<CedictEntry>& cedict) {
  std::map<std::string, std::set<std::string>> out;
  for (auto& e : cedict) {
    // Only one-character headwords with a single-syllable reading count. Each reading goes under
    // both forms, so a traditional character shared by several simplified ones gathers all their
    // readings.
    if (veltori::codePointCount(e.simp) != 1 || e.pinyin.find(' ') != std::string::npos) continue;
    std::string py = pinyinWithToneMarks(e.pinyin);
    if (py == "xx") continue;  // a placeholder for characters without a Chinese reading
    out[e.simp].insert(py);
    out[e.trad].insert(py);
  }
  return out;
}

std::vector<KanjiChineseProblem> applyKanjiChinese(std::vector<KanjiRec>& records,
                                                   const std::vector<KanjiChineseRow>& rows,
                                                   const std::map<std::string, std::set<std::string>>& readings,
                                                   const ToSimplified& toSimplified,
                                                   std::vector<std::string>* unchecked) {
  std::unordered_map<std::string, KanjiRec*> byChar;
  for (auto& r : records) byChar.emplace(r.c, &r);
  std::unordered_map<std::string, int> seen;
  std::vector<KanjiChineseProblem> problems;
  for (auto& row : rows) {
    // Comparing against this count later tells whether this row added any problem.
    std::size_t before = problems.size();
    auto add = [&](std::string message) { problems.push_back({row.line, row.kanji + ": " + std::move(message)}); };
    KanjiRec* rec = nullptr;
    if (auto it = byChar.find(row.kanji); it != byChar.end()) rec = it->second;
    if (!rec)
      add("not in the kanji file");
    else if (!rec->g && !rec->j && !rec->f)
      add("has no grade, JLPT level or frequency rank");
    // The first line of each kanji is kept, so every later row for it fails and only the first row
    // can set the record.
    if (auto [it, fresh] = seen.emplace(row.kanji, row.line); !fresh)
      add("listed already on line " + std::to_string(it->second));
    if (veltori::codePointCount(row.simplified) != 1) {
      add("simplified form \"" + row.simplified + "\" is not one character");
    } else if (std::string simp = toSimplified(row.simplified); simp != row.simplified) {
      add("simplified form " + row.simplified + " is traditional (" + simp + ")");
    }
    if (row.pinyin.empty()) add("no pinyin");
    // Readings of the simplified form are preferred and the kanji's own are the fallback; with
    // neither, the pinyin cannot be checked.
    const std::set<std::string>* known = nullptr;
    if (auto it = readings.find(row.simplified); it != readings.end())
      known = &it->second;
    else if (auto it2 = readings.find(row.kanji); it2 != readings.end())
      known = &it2->second;
    for (auto& p : row.pinyin) {
      if (known && !known->count(p)) {
        std::string given;
        for (auto& k : *known) given += (given.empty() ? "" : " ") + k;
        add("pinyin " + p + " is not a reading of " + row.simplified + " in CC-CEDICT (" + given + ")");
      }
    }
    // Counts the readings that occur more than once; any nonzero count is a problem.
    if (std::count_if(row.pinyin.begin(), row.pinyin.end(),
                      [&](auto& p) { return std::count(row.pinyin.begin(), row.pinyin.end(), p) > 1; }))
      add("a pinyin reading is listed twice");
    if (row.meanings.size() > 3) add("more than three meanings");
    for (auto& m : row.meanings) {
      if (m.empty())
        add("empty meaning");
      else if (hasKana(m))
        add("kana in the meaning " + m);
    }
    if (problems.size() == before && rec) {
      // A row that passed without known readings is still applied, and its kanji is noted when the
      // caller passed a list.
      if (!known && unchecked) unchecked->push_back(row.kanji);
      rec->zh = row.simplified;
      rec->py = row.pinyin;
      rec->zm = row.meanings;
    }
  }
  return problems;
}

}  // namespace databuild
