// Sorted key tables for exact and prefix lookups, and per-entry text blobs for
// substring scans.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltori/records.h"

namespace veltori {

inline constexpr std::size_t PREFIX_LIMIT = 400;

// Keys are UTF-8 compared bytewise (code-point order), ascending and distinct.
struct KeyTable {
  std::vector<std::string> keys;
  std::vector<std::vector<EntryIndex>> ids;  // ascending, per key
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
  std::vector<std::uint32_t> starts;  // per entry, plus one past the end
  std::string_view at(EntryIndex idx) const {
    return std::string_view(text).substr(starts[idx], starts[idx + 1] - starts[idx] - 1);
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
};

// Building a table: keys keep first-insertion order until the table is sorted.
struct KeyMap {
  std::unordered_map<std::string, std::uint32_t> slot;
  std::vector<std::string> keys;
  std::vector<std::vector<EntryIndex>> ids;
};
void addKey(KeyMap& map, std::string key, EntryIndex idx);
KeyTable buildKeyTable(KeyMap map);

SearchIndex buildSearchIndex(const std::vector<DictionaryEntry>& entries);

std::size_t lowerBound(const std::vector<std::string>& keys, std::string_view probe);
LookupResult lookupKey(const KeyTable& table, std::string_view probe);

}  // namespace veltori
