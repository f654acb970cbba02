// Splitting Japanese text into dictionary words, for reading it word by word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltori/store.h"

namespace veltori {

inline constexpr std::size_t SEGMENT_MAX_WORD = 24;  // longest word tried, in characters
inline constexpr std::size_t SEGMENT_ALTERNATIVES = 4;

struct SegmentToken {
  std::uint32_t begin = 0, end = 0;      // span in the input, in UTF-16 code units
  std::string text;                      // the input's own text of the span
  EntryIndex idx = -1;                   // best entry, -1 for text that is no word
  std::vector<EntryIndex> alternatives;  // other entries of the same text, best first
  std::string base;                      // dictionary form when the text was deinflected, else empty
  std::vector<std::string> inflection;   // what the endings meant, from the dictionary form outwards
};

// From each position the longest text (up to SEGMENT_MAX_WORD characters) that is a
// written form or reading as typed, or after chained deinflection; a longer match wins,
// then an exact one, then the more common entry. Everything else (punctuation, Latin
// letters, digits, white space, unknown characters) passes through as tokens of its own.
std::vector<SegmentToken> segment(const DictionaryStore& store, const SearchIndex& index, std::string_view text);

}  // namespace veltori
