// Chinese keys of the kanji records: the simplified counterpart, its pinyin
// and short Chinese meanings, from tools/databuild/kanji-chinese.tsv
// ("kanji<TAB>simplified<TAB>pinyin<TAB>meanings" a line).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chinese.h"
#include "kanjidic.h"

namespace databuild {

struct KanjiChineseRow {
  std::string kanji, simplified;
  std::vector<std::string> pinyin;    // with tone marks, as written
  std::vector<std::string> meanings;  // 1 to 3
  int line = 0;
};

struct KanjiChineseProblem {
  int line = 0;
  std::string message;
};

// Meanings are separated by "；", readings by spaces. Blank lines and lines
// starting with '#' are skipped; malformed lines become problems.
std::vector<KanjiChineseRow> parseKanjiChinese(std::string_view text, std::vector<KanjiChineseProblem>& problems);

// Numbered CC-CEDICT pinyin ("lu:4", "nu:3", "ma5") with tone marks
// ("lǜ", "nǚ", "ma"), lower case.
std::string pinyinWithToneMarks(std::string_view numbered);

// Each character's readings in CC-CEDICT (single-character headwords, under
// both the traditional and the simplified form), with tone marks.
std::map<std::string, std::set<std::string>> cedictCharacterReadings(const std::vector<CedictEntry>& cedict);

using ToSimplified = std::function<std::string(std::string_view)>;

// Checks each row (a record with a grade, level or rank; one simplified
// character that t2s leaves alone; readings CC-CEDICT gives for the
// simplified form, or for the kanji when the simplified form has none;
// 1 to 3 meanings without kana; each kanji once) and sets zh, py, zm of the
// records whose row passed. Returns every problem. Characters made in Japan
// (働, 込, 峠) have no reading in CC-CEDICT: their pinyin is taken as written
// and their kanji are added to `unchecked`.
std::vector<KanjiChineseProblem> applyKanjiChinese(std::vector<KanjiRec>& records,
                                                   const std::vector<KanjiChineseRow>& rows,
                                                   const std::map<std::string, std::set<std::string>>& readings,
                                                   const ToSimplified& toSimplified,
                                                   std::vector<std::string>* unchecked = nullptr);

}  // namespace databuild
