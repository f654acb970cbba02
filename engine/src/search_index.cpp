#include "veltori/search_index.h"

#include <algorithm>
#include <numeric>

#include "veltori/text.h"

namespace veltori {

void addKey(KeyMap& map, std::string key, EntryIndex idx) {
  if (key.empty()) return;
  auto [it, inserted] = map.slot.try_emplace(std::move(key), static_cast<std::uint32_t>(map.keys.size()));
  if (inserted) {
    map.keys.push_back(it->first);
    map.ids.push_back({idx});
    return;
  }
  auto& list = map.ids[it->second];
  // Entries are visited in index order, so a repeat can only be the last member.
  if (list.back() != idx) list.push_back(idx);
}

KeyTable buildKeyTable(KeyMap map) {
  std::vector<std::uint32_t> order(map.keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return map.keys[a] < map.keys[b]; });
  KeyTable table;
  table.keys.reserve(order.size());
  table.ids.reserve(order.size());
  for (std::uint32_t slot : order) {
    table.keys.push_back(std::move(map.keys[slot]));
    table.ids.push_back(std::move(map.ids[slot]));
  }
  return table;
}

SearchIndex buildSearchIndex(const std::vector<DictionaryEntry>& entries) {
  KeyMap form, reading, roma, romaLoose;
  SearchIndex index;
  index.blobs.starts.reserve(entries.size() + 1);
  index.zhBlobs.starts.reserve(entries.size() + 1);
  index.blobs.starts.push_back(0);
  index.zhBlobs.starts.push_back(0);

  std::string blob, zh;
  std::vector<std::string> romaji;
  for (std::size_t pos = 0; pos < entries.size(); ++pos) {
    const auto& entry = entries[pos];
    const auto h = static_cast<EntryIndex>(pos);
    blob.clear();
    zh.clear();
    romaji.clear();
    const auto piece = [&](std::string_view text) {
      blob += text;
      blob.push_back('\n');
    };

    std::vector<std::string> readingKeys;
    readingKeys.reserve(entry.r.size());
    for (const auto& r : entry.r) {
      readingKeys.push_back(toHiragana(r));
      romaji.push_back(toRomaji(readingKeys.back()));
    }
    for (const auto& k : entry.k) {
      std::string key = toHiragana(k);
      piece(key);
      addKey(form, std::move(key), h);
    }
    for (auto& key : readingKeys) {
      piece(key);
      addKey(reading, std::move(key), h);
    }
    for (auto& r : romaji) {
      piece(r);
      addKey(romaLoose, foldLongVowels(r), h);
      addKey(roma, std::move(r), h);
    }
    for (std::size_t si = 0; si < entry.s.size(); ++si) {
      const auto& sense = entry.s[si];
      for (const auto& c : sense.c) piece(c);
      for (const auto& e : sense.e) piece(toLowerCase(e));
      if (si > 0) zh.push_back(' ');
      for (std::size_t ci = 0; ci < sense.c.size(); ++ci) {
        if (ci > 0) zh.push_back(' ');
        zh += sense.c[ci];
      }
    }
    if (!blob.empty()) blob.pop_back();  // pieces are joined, not terminated
    index.blobs.text += blob;
    index.blobs.text.push_back('\n');
    index.blobs.starts.push_back(static_cast<std::uint32_t>(index.blobs.text.size()));
    index.zhBlobs.text += zh;
    index.zhBlobs.text.push_back('\n');
    index.zhBlobs.starts.push_back(static_cast<std::uint32_t>(index.zhBlobs.text.size()));
  }
  index.form = buildKeyTable(std::move(form));
  index.reading = buildKeyTable(std::move(reading));
  index.roma = buildKeyTable(std::move(roma));
  index.romaLoose = buildKeyTable(std::move(romaLoose));
  return index;
}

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
  if (l < table.keys.size() && table.keys[l] == probe) result.exact = table.ids[l];
  // An index repeated across keys keeps its first place.
  std::vector<EntryIndex> seen;
  for (std::size_t pos = l; pos < table.keys.size() && std::string_view(table.keys[pos]).starts_with(probe); ++pos) {
    for (EntryIndex idx : table.ids[pos]) {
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
