// The in-memory dictionary: records, lookup maps, and the raw JSON text of each
// record so callers can hand a record on without re-serialising it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "veltori/records.h"
#include "veltori/search_index.h"

namespace veltori {

struct ByteSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct StoreMeta {
  std::string src;       // word file's attribution line
  std::string updated;   // word file's data date
  std::string kanjiSrc;  // kanji file's attribution line
};

struct KanjiSlot {
  KanjiRecord record;
  ByteSpan span;  // within kanjiText
};

struct DictionaryStore {
  std::vector<DictionaryEntry> entries;
  std::unordered_map<std::string, KanjiSlot> kanjiMap;
  std::unordered_map<EntryId, EntryIndex> idToIdx;
  StoreMeta meta;
  std::string wordText;              // the word file as decoded UTF-8
  std::string kanjiText;             // the kanji file as decoded UTF-8
  std::vector<ByteSpan> entrySpans;  // within wordText, per entry index
  // What the records' views and spans point into.
  std::deque<std::string> unescaped;  // decoded strings that were written with escapes
  std::vector<std::string_view> textPool;
  std::vector<Sense> sensePool;
  std::vector<ExampleSentence> examplePool;
};

// Store and index are built and published together; readers never see one without the other.
struct LoadedDictionary {
  DictionaryStore store;
  SearchIndex index;
};

struct LoadError {
  std::string message;
};

// Decodes both files' bytes (U+FFFD for malformed UTF-8, a leading BOM dropped),
// parses them and builds the store and index. Pure: the caller keeps the result (the
// engine holds no current dictionary; the WebAssembly bindings, the REPL and the host do).
std::variant<std::shared_ptr<const LoadedDictionary>, LoadError> buildDictionary(std::string wordBytes,
                                                                                 std::string kanjiBytes);

EntryIndex indexOfEntryId(const DictionaryStore& store, EntryId id);  // -1 for an unknown id

std::string_view entryJson(const DictionaryStore& store, EntryIndex idx);  // empty when out of range
// empty when absent; a Chinese character without a record gives the kanji it stands for (驿 → 駅)
std::string_view kanjiJson(const DictionaryStore& store, std::string_view character);
const KanjiRecord* kanjiRecord(const DictionaryStore& store, std::string_view character);

}  // namespace veltori
