// Sorted key tables for exact and prefix lookups, and per-entry text blobs for
// substring scans.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltori/records.h"

namespace veltori {

inline constexpr std::size_t PREFIX_LIMIT = 400;

// Keys are UTF-8 compared bytewise (code-point order), ascending and distinct.
// The id lists are stored back to back: key n owns idList[idStart[n] .. idStart[n+1]).
struct KeyTable {
  std::vector<std::string> keys;
  std::vector<std::uint32_t> idStart;
  std::vector<EntryIndex> idList;

  std::span<const EntryIndex> ids(std::size_t n) const {
    return std::span<const EntryIndex>(idList).subspan(idStart[n], idStart[n + 1] - idStart[n]);
  }
};

// Insertion-ordered sets of entry indexes.
struct LookupResult {
  std::vector<EntryIndex> exact;
  std::vector<EntryIndex> prefix;
};

// One text per entry, stored back to back with a line feed after each. A
// normalised query never contains a line feed, so a match never crosses entries.
struct BlobColumn {
  std::string text;
  std::vector<std::uint32_t> starts;            // per entry, plus one past the end
  std::array<std::uint32_t, 256> byteCounts{};  // how often each byte occurs in `text`
  std::string_view at(EntryIndex idx) const {
    const auto n = static_cast<std::size_t>(idx);
    return std::string_view(text).substr(starts[n], starts[n + 1] - starts[n] - 1);
  }
  std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
};

struct SearchIndex {
  KeyTable form;       // written forms folded to hiragana
  KeyTable reading;    // readings folded to hiragana
  KeyTable roma;       // romaji of each reading
  KeyTable romaLoose;  // the same with long vowels folded
  BlobColumn blobs;    // all searchable text, one piece per line
  BlobColumn zhBlobs;  // Chinese glosses separated by spaces
  // English glosses lower-cased, without notes in parentheses and without a leading
  // "to ", first gloss of the first sense first, a tab between two; and each word of
  // them with the entries holding it.
  BlobColumn englishBlobs;
  KeyTable englishWords;
};

// An English gloss as matched against words: lower case, notes in parentheses removed,
// spaces collapsed, a leading "to " dropped.
std::string englishGlossKey(std::string_view gloss);

// A character that belongs to a word: ASCII letters and digits, and every non-ASCII byte.
bool isWordChar(char c);
// Calls `f` with each word of `text` (runs of word characters), in order.
template <typename F>
void forEachWord(std::string_view text, F&& f) {
  std::size_t start = 0;
  for (std::size_t n = 0; n <= text.size(); ++n) {
    if (n == text.size() || !isWordChar(text[n])) {
      if (n > start) f(text.substr(start, n - start));
      start = n + 1;
    }
  }
}

// Building a table: every (key, entry index) pair as produced; buildKeyTable sorts
// and groups them, which gives the same table as a map kept in insertion order.
struct KeyMap {
  struct Pair {
    std::uint64_t head;            // the key's first 8 bytes, big-endian: most comparisons end here
    std::uint32_t offset, length;  // the key within `text`
    EntryIndex idx;
  };
  std::string text;
  std::vector<Pair> pairs;
};
void addKey(KeyMap& map, std::string_view key, EntryIndex idx);
KeyTable buildKeyTable(KeyMap map);

SearchIndex buildSearchIndex(const std::vector<DictionaryEntry>& entries);

std::size_t lowerBound(const std::vector<std::string>& keys, std::string_view probe);
LookupResult lookupKey(const KeyTable& table, std::string_view probe);

}  // namespace veltori
