// Word entries: EDICT1 lines grouped into entries, shaped by FreeDict,
// levelled and numbered by the JLPT lists, written as the word file.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "edict.h"
#include "freedict.h"
#include "jlpt.h"

namespace databuild {

// An example sentence: Japanese, its Chinese, the source marker ("v": written
// for this project), and its reading in kana where one was computed.
struct Example {
  std::string j, z, s = "v", r;
};

struct Entry {
  std::int64_t i = 0;
  std::vector<std::string> k, r;
  std::vector<WordSense> s;
  std::vector<Example> x;
  bool common = false;
  int level = 0;          // 5 for N5 ... 1 for N1, 0 without a level
  bool jmdictId = false;  // i is the JMdict sequence number from the JLPT lists
  // What orders k and r for display: forms the sources mark common, forms
  // marked irregular, outdated, rare or search-only on a line (and those
  // seen on a line without such a mark), and the spelling of the JLPT row
  // that levelled the entry.
  std::set<std::string> commonForms, irregularForms, regularForms;
  std::string jlptKanji, jlptKana;
};

// Lines with the same senses form one entry unless they share no written
// form or reading (then they are different words with equal glosses), or
// FreeDict, when given, knows them only as parts of different entries.
std::vector<Entry> groupEdictLines(const std::vector<EdictLine>& lines, const std::vector<FreeDictEntry>* fd = nullptr);

struct FreeDictStats {
  int matched = 0;  // entries that found their FreeDict entry
  int merged = 0;   // entries folded into another one
  int madeCommon = 0;
  std::vector<std::string> mergeSamples;  // "into <- from" headwords
};

// Orders forms and readings as FreeDict does, adds its common status and
// merges entries that FreeDict keeps as one.
FreeDictStats applyFreeDict(std::vector<Entry>& entries, const std::vector<FreeDictEntry>& fd);

struct JlptStats {
  int rows = 0;
  int matchedRows = 0;
  int idsAssigned = 0;
  std::vector<std::string> unmatched;  // "N3 かな 漢字"
};

// Sets `level` (the easiest wins) and, where free, `i` to the list's number.
JlptStats applyJlpt(std::vector<Entry>& entries, const std::vector<JlptRow>& rows);

// Common entries and every entry with a level.
std::vector<Entry> selectEntries(std::vector<Entry> entries);

// Ids for entries without a JMdict number: a hash of the first written form
// and first reading in [CONTENT_ID_MIN, CONTENT_ID_MAX], above every JMdict
// number; collisions move on to the next free number in content order.
inline constexpr std::int64_t CONTENT_ID_MIN = 10000000;
inline constexpr std::int64_t CONTENT_ID_MAX = 99999999;
std::int64_t contentHashId(const Entry& e);
void assignContentIds(std::vector<Entry>& entries);

// Orders k and r as the word is written today: forms the sources mark
// common first, the JLPT list's spelling first among equals, then source
// order; forms with full-width letters or digits and irregular, outdated or
// rare forms last.
// Runs after ids and edited glosses, which keep using the source order.
void orderFormsForDisplay(std::vector<Entry>& entries);
bool hasFullWidthAlnum(std::string_view form);

int weightOf(int level);
std::string levelName(int level);  // "N5" ... "N1"

// Weight descending, then id ascending.
void sortEntries(std::vector<Entry>& entries);

std::string wordFileJson(const std::vector<Entry>& entries, std::string_view src, std::string_view updated);

// Lower-cased content words of an English text (no stop words).
std::vector<std::string> englishWords(std::string_view text);
int englishOverlap(std::string_view a, std::string_view b);

std::string englishOf(const Entry& e);  // all English glosses, joined

}  // namespace databuild
