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

// Bases of the matches that come after the fixed lookups. Each adds w × WEIGHT_FACTOR
// like every other match, so within a tier the more common entry wins.
inline constexpr struct {
  // A form reached by chaining deinflection rules, matched as a written form or a
  // reading; one step (食べちゃう) ranks above two (食べちゃった), each further step
  // costs `chainedStep`, and never above 108 − 4p, what a single-pass candidate at the
  // same place p of the list gets.
  double chainedForm = 96;
  double chainedReading = 94;
  double chainedStep = 4;
} SCORE_TIERS;

struct SearchHit {
  EntryIndex idx = 0;
  double score = 0;
};

// Trim, full-width to ASCII, lower case, katakana to hiragana, all white space removed.
std::string normalizeQuery(std::string_view query);

std::vector<SearchHit> search(const DictionaryStore& store, const SearchIndex& index, std::string_view query);
std::vector<SearchHit> search(std::string_view query);  // over the current dictionary

struct LocalDate {
  int year;   // full year, e.g. 2025
  int month;  // 1..12
  int day;    // 1..31
};

std::optional<SearchHit> wordOfTheDay(const DictionaryStore& store, LocalDate date);
std::optional<SearchHit> wordOfTheDay(LocalDate date);  // over the current dictionary

}  // namespace veltori
