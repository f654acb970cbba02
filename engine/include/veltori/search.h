// Ranking entries for a query, and the word of the day.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "veltori/store.h"

namespace veltori {

inline constexpr std::size_t RESULT_LIMIT = 150;
inline constexpr double WEIGHT_FACTOR = 0.08;
inline constexpr int WOTD_POOL = 600;

// The score ladder: the base of every kind of match, best first. Each match adds
// w × WEIGHT_FACTOR (at most about 4), so within a tier the more common entry wins and
// tiers further apart than that never swap. An entry keeps its best match.
inline constexpr struct {
  // Japanese as typed (kana, kanji, half-width katakana): a written form equal to the
  // query, a reading equal to it, then forms and readings that begin with it.
  double formExact = 120;
  double readingExact = 112;
  double formPrefix = 88;
  double readingPrefix = 84;

  // Romaji: a reading whose romaji is the query, the same with long vowels folded
  // (toukyou, tokyo), then readings that begin with it.
  double romajiExact = 104;
  double romajiLooseExact = 100;
  double romajiPrefix = 78;
  double romajiLoosePrefix = 74;

  // The single-pass deinflection candidates (食べました → 食べる), in their order: the
  // first gets `candidateFirst`, each later one `candidatePlaceStep` less, so the likely
  // reading of an ending wins; a reading matches a little lower than a written form, and
  // a prefix of either well below the exact match.
  double candidateFirst = 108;
  double candidatePlaceStep = 4;
  double candidateReadingDrop = 2;
  double candidateFormPrefixDrop = 18;
  double candidateReadingPrefixDrop = 20;

  // Scans over the text of every entry, the last resort: the query inside a Chinese
  // gloss (for queries with Chinese characters), then anywhere in the entry.
  double chineseGlossScan = 56;
  double textScan = 42;

  // A form reached by chaining deinflection rules, matched as a written form or a
  // reading; one step (食べちゃう) ranks above two (食べちゃった), each further step
  // costs `chainedStep`, and not above 108 − 4p, what a single-pass candidate at the
  // same place p of the list gets, unless that is below `chainedFloor` (する for しました
  // comes late in the list but must not sink under every prefix match).
  double chainedForm = 96;
  double chainedReading = 94;
  double chainedStep = 4;
  double chainedFloor = 90;

  // English, for queries in Latin letters (read as romaji and as English at once).
  // A gloss that is the query itself ("eat" for "to eat") in the first gloss of the
  // first sense: level with an exact romaji match.
  double englishExactFirst = 104;
  // A gloss that is the query, elsewhere in the entry: between exact romaji and prefixes.
  double englishExact = 96;
  // The query as whole words inside a gloss ("eat" in "eat breakfast"): first gloss of
  // the first sense, then anywhere; above romaji prefixes.
  double englishWordFirst = 84;
  double englishWord = 80;
  // A query of several words whose phrase no gloss holds: entries holding every word.
  double englishAllWords = 60;
  // Romaji prefixes step down by this much when the query matches English words, so
  // "dog" does not rank ドッグファイト above 犬; they stay above the text scan.
  double romajiPrefixDemotion = 20;

  // Chinese, for queries with Chinese characters, no kana and no Japanese word of
  // that spelling. A Chinese gloss equal to the query, first gloss of the first sense,
  // then anywhere: above prefixes of written forms (吃 → 食べる before 吃驚), below
  // exact Japanese matches.
  double chineseExactFirst = 92;
  double chineseExact = 90;
  // A written form spelled by the query's characters mapped to kanji (图书馆 → 図書館):
  // after every gloss match (the gloss scan is 56), above the text scan (42).
  double chineseMappedForm = 54;
} SCORE_TIERS;

struct SearchHit {
  EntryIndex idx = 0;
  double score = 0;
};

// Trim, full-width to ASCII, lower case, katakana to hiragana, all white space removed.
std::string normalizeQuery(std::string_view query);

// At most RESULT_LIMIT hits, except that hits found through chained deinflection never
// push out a hit the fixed lookups would return: then the list runs past the limit by
// the chained hits that rank within it.
std::vector<SearchHit> search(const DictionaryStore& store, const SearchIndex& index, std::string_view query);

struct LocalDate {
  int year;   // full year, e.g. 2025
  int month;  // 1..12
  int day;    // 1..31
};

std::optional<SearchHit> wordOfTheDay(const DictionaryStore& store, LocalDate date);

}  // namespace veltori
