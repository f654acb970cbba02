/*
 * Builds the dictionary's search index from its entries and answers key lookups against it.
 * buildSearchIndex walks the entries once, feeding addKey into five KeyMaps (written forms,
 * readings, romaji, long-vowel-folded romaji, English gloss words) and appending each entry's text
 * to three blob columns. buildKeyTable then turns each KeyMap into sorted distinct keys with their
 * entry lists, which lookupKey binary-searches for exact and prefix hits.
 */
#include "veltori/search_index.h"

#include <algorithm>
#include <numeric>

#include "veltori/text.h"

namespace veltori {

// Stores the key as an offset and length into the map's shared text, plus a head holding its first
// eight bytes packed big-endian and zero-padded. Comparing heads as integers therefore orders keys
// as unsigned bytes do: "ab" gives 0x6162000000000000. Empty keys are dropped.
void addKey(KeyMap& map, std::string_view key, EntryIndex idx) {
  if (key.empty()) return;
  std::uint64_t head = 0;
  for (std::size_t n = 0; n < 8; ++n) head = (head << 8) | (n < key.size() ? static_cast<unsigned char>(key[n]) : 0u);
  map.pairs.push_back({head, static_cast<std::uint32_t>(map.text.size()), static_cast<std::uint32_t>(key.size()), idx});
  map.text += key;
}

KeyTable buildKeyTable(KeyMap map) {
  const std::string_view text = map.text;
  const auto keyOf = [&](const KeyMap::Pair& p) { return text.substr(p.offset, p.length); };
  // Heads settle most comparisons without touching the text. Equal heads fall back to the whole
  // key, then the entry index, so each key's indices arrive ascending and any duplicates sit side
  // by side.
  std::sort(map.pairs.begin(), map.pairs.end(), [&](const KeyMap::Pair& a, const KeyMap::Pair& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order = keyOf(a).compare(keyOf(b));
    return order != 0 ? order < 0 : a.idx < b.idx;
  });
  KeyTable table;
  table.idList.reserve(map.pairs.size());
  std::string_view previous;
  for (const auto& pair : map.pairs) {
    const std::string_view key = keyOf(pair);
    // A new key opens a group: its start in idList is recorded, and the key is copied out of the
    // map's text, which dies with the map.
    if (table.keys.empty() || previous != key) {
      table.idStart.push_back(static_cast<std::uint32_t>(table.idList.size()));
      table.keys.emplace_back(key);
      table.idList.push_back(pair.idx);
      previous = key;
    } else if (table.idList.back() != pair.idx) {  // an entry listed twice under one key counts once
      table.idList.push_back(pair.idx);
    }
  }
  // The closing sentinel gives idStart one more value than keys, so group k spans idStart[k] to
  // idStart[k+1]. With no pairs, idStart is just {0}.
  table.idStart.push_back(static_cast<std::uint32_t>(table.idList.size()));
  return table;
}

// Bytes from 0x80 up count as word characters, so every byte of a multi-byte UTF-8 sequence does.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string englishGlossKey(std::string_view gloss) {
  // Most glosses are plain ASCII: lower-case those in place, the rest the Unicode way.
  const bool ascii =
      std::all_of(gloss.begin(), gloss.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string lower;
  if (ascii) {
    lower.assign(gloss);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    lower = toLowerCase(gloss);
  }
  std::string out;
  out.reserve(lower.size());
  // Text in parentheses is dropped at any depth, and a stray ')' is ignored. Runs of spaces and
  // tabs become one space, with leading ones skipped. For example, "To Run (quickly)  fast" gives
  // "to run fast", then "run fast".
  int depth = 0;
  for (char c : lower) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      const bool space = c == ' ' || c == '\t';
      if (space && (out.empty() || out.back() == ' ')) continue;
      out.push_back(space ? ' ' : c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.starts_with("to ")) out.erase(0, 3);
  return out;
}

SearchIndex buildSearchIndex(const std::vector<DictionaryEntry>& entries) {
  KeyMap form, reading, roma, romaLoose, englishWords;
  for (KeyMap* map : {&form, &reading, &roma, &romaLoose}) {
    map->pairs.reserve(entries.size() * 5 / 4);
    map->text.reserve(entries.size() * 16);
  }
  // About eight distinct gloss words per entry.
  englishWords.pairs.reserve(entries.size() * 9);
  englishWords.text.reserve(entries.size() * 60);
  SearchIndex index;
  std::string& blobs = index.blobs.text;
  std::string& zh = index.zhBlobs.text;
  blobs.reserve(entries.size() * 96);
  zh.reserve(entries.size() * 24);
  index.blobs.starts.reserve(entries.size() + 1);
  index.zhBlobs.starts.reserve(entries.size() + 1);
  // Each column's starts gains one offset per entry, so entry pos spans starts[pos] to
  // starts[pos+1], its closing line feed included.
  index.blobs.starts.push_back(0);
  index.zhBlobs.starts.push_back(0);
  std::string& en = index.englishBlobs.text;
  en.reserve(entries.size() * 40);
  index.englishBlobs.starts.reserve(entries.size() + 1);
  index.englishBlobs.starts.push_back(0);

  std::vector<std::string> readingKeys, romaji;
  std::vector<std::string> glossKeys;        // this entry's English gloss keys, kept while its words are viewed
  std::vector<std::string_view> entryWords;  // words already indexed for this entry
  for (std::size_t pos = 0; pos < entries.size(); ++pos) {
    const auto& entry = entries[pos];
    const auto h = static_cast<EntryIndex>(pos);
    // Pieces are joined with line feeds; the column ends each entry with one more.
    bool first = true;
    const auto piece = [&](std::string_view text) {
      if (!first) blobs.push_back('\n');
      first = false;
      blobs += text;
    };

    readingKeys.clear();
    romaji.clear();
    entryWords.clear();
    glossKeys.clear();
    for (const auto& r : entry.r) {
      readingKeys.push_back(toHiragana(r));
      romaji.push_back(toRomaji(readingKeys.back()));
    }
    for (const auto& k : entry.k) {
      const std::string key = toHiragana(k);
      piece(key);
      addKey(form, key, h);
    }
    for (const auto& key : readingKeys) {
      piece(key);
      addKey(reading, key, h);
    }
    for (const auto& r : romaji) {
      piece(r);
      addKey(roma, r, h);
      addKey(romaLoose, foldLongVowels(r), h);
    }
    for (std::size_t si = 0; si < entry.s.size(); ++si) {
      const auto& sense = entry.s[si];
      for (const auto& c : sense.c) piece(c);
      for (const auto& e : sense.e) {
        // An empty piece writes only the separator, so the gloss is lower-cased straight into the
        // blob.
        piece({});
        appendLowerCase(blobs, e);
      }
      if (si > 0) zh.push_back(' ');
      for (std::size_t ci = 0; ci < sense.c.size(); ++ci) {
        if (ci > 0) zh.push_back(' ');
        zh += sense.c[ci];
      }
      for (std::size_t ei = 0; ei < sense.e.size(); ++ei) {
        glossKeys.reserve(64);
        // entryWords views point into glossKeys' strings, and a push at full capacity would move
        // those strings, so the views are dropped first. A word may then be added twice for this
        // entry, which buildKeyTable's duplicate check absorbs.
        if (glossKeys.size() == glossKeys.capacity()) entryWords.clear();  // views would dangle on growth
        glossKeys.push_back(englishGlossKey(sense.e[ei]));
        const std::string& key = glossKeys.back();
        if (key.empty()) continue;
        // A tab goes in only when this entry already has text in the column, so an empty key
        // leaves no gap.
        if (en.size() > index.englishBlobs.starts.back()) en.push_back('\t');
        en += key;
        forEachWord(key, [&](std::string_view word) {
          // Each word once per entry.
          if (std::find(entryWords.begin(), entryWords.end(), word) == entryWords.end()) {
            entryWords.push_back(word);
            addKey(englishWords, word, h);
          }
        });
      }
    }
    en.push_back('\n');
    index.englishBlobs.starts.push_back(static_cast<std::uint32_t>(en.size()));
    blobs.push_back('\n');
    index.blobs.starts.push_back(static_cast<std::uint32_t>(blobs.size()));
    zh.push_back('\n');
    index.zhBlobs.starts.push_back(static_cast<std::uint32_t>(zh.size()));
  }
  for (BlobColumn* column : {&index.blobs, &index.zhBlobs, &index.englishBlobs}) {
    for (char c : column->text) ++column->byteCounts[static_cast<unsigned char>(c)];
  }
  index.form = buildKeyTable(std::move(form));
  index.reading = buildKeyTable(std::move(reading));
  index.roma = buildKeyTable(std::move(roma));
  index.romaLoose = buildKeyTable(std::move(romaLoose));
  index.englishWords = buildKeyTable(std::move(englishWords));
  return index;
}

// Returns the first position whose key is not below probe, or keys.size(). For keys {"a","b","d"},
// probe "c" gives 2.
std::size_t lowerBound(const std::vector<std::string>& keys, std::string_view probe) {
  std::size_t lo = 0, hi = keys.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (std::string_view(keys[mid]) < probe) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

LookupResult lookupKey(const KeyTable& table, std::string_view probe) {
  LookupResult result;
  const std::size_t l = lowerBound(table.keys, probe);
  if (l < table.keys.size() && table.keys[l] == probe) result.exact.assign(table.ids(l).begin(), table.ids(l).end());
  // An index repeated across keys keeps its first place.
  std::vector<EntryIndex> seen;
  // Keys starting with probe are contiguous from l, and an exact key there leads. The list seen
  // stays sorted for binary search, while prefix keeps first-seen order. The limit is checked only
  // after a whole key, so prefix may exceed PREFIX_LIMIT by one key's list.
  for (std::size_t pos = l; pos < table.keys.size() && std::string_view(table.keys[pos]).starts_with(probe); ++pos) {
    for (EntryIndex idx : table.ids(pos)) {
      const auto at = std::lower_bound(seen.begin(), seen.end(), idx);
      if (at != seen.end() && *at == idx) continue;
      seen.insert(at, idx);
      result.prefix.push_back(idx);
    }
    if (result.prefix.size() > PREFIX_LIMIT) break;
  }
  return result;
}

}  // namespace veltori
