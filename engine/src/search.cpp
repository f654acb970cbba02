#include "veltori/search.h"

#include <algorithm>
#include <cstring>

#include "veltori/deinflect.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

// Best score per entry, remembering the order in which entries first scored.
class ScoreAccumulator {
 public:
  ScoreAccumulator(const std::vector<DictionaryEntry>& entries) : entries_(entries), score_(entries.size(), 0.0) {}

  void offer(EntryIndex idx, int base) {
    const double contribution = base + entries_[idx].w * WEIGHT_FACTOR;
    double& current = score_[idx];
    if (!present(idx)) {
      if (contribution > 0) {
        current = contribution;
        order_.push_back(idx);
        markPresent(idx);
      }
    } else if (contribution > current) {
      current = contribution;
    }
  }

  void offerAll(const std::vector<EntryIndex>& set, int base) {
    for (EntryIndex idx : set) offer(idx, base);
  }

  std::vector<SearchHit> ranked() const {
    std::vector<SearchHit> hits;
    hits.reserve(order_.size());
    for (EntryIndex idx : order_) hits.push_back({idx, score_[idx]});
    std::stable_sort(hits.begin(), hits.end(), [&](const SearchHit& a, const SearchHit& b) {
      if (a.score != b.score) return a.score > b.score;
      return entries_[a.idx].w > entries_[b.idx].w;
    });
    if (hits.size() > RESULT_LIMIT) hits.resize(RESULT_LIMIT);
    return hits;
  }

 private:
  bool present(EntryIndex idx) const {
    return idx < static_cast<EntryIndex>(seen_.size() * 64) && (seen_[idx / 64] >> (idx % 64) & 1);
  }
  void markPresent(EntryIndex idx) {
    if (seen_.empty()) seen_.assign((entries_.size() + 63) / 64, 0);
    seen_[idx / 64] |= std::uint64_t{1} << (idx % 64);
  }

  const std::vector<DictionaryEntry>& entries_;
  std::vector<double> score_;
  std::vector<std::uint64_t> seen_;
  std::vector<EntryIndex> order_;
};

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isRomajiQuery(std::string_view n) {
  if (n.empty() || !isAsciiAlnum(n[0])) return false;
  return std::all_of(n.begin() + 1, n.end(), [](char c) { return isAsciiAlnum(c) || c == '\'' || c == '-'; });
}

bool hasIdeograph(std::string_view n) {
  std::size_t pos = 0;
  while (pos < n.size()) {
    const char32_t cp = nextCodePoint(n, pos);
    if ((cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF)) return true;
  }
  return false;
}

// Offers every entry whose text contains the needle, in ascending entry index.
void scanBlobs(const BlobColumn& column, std::string_view needle, int base, ScoreAccumulator& scores) {
  const std::string_view text = column.text;
  std::size_t from = 0;
  EntryIndex entry = 0;
  const auto count = static_cast<EntryIndex>(column.size());
  while (from < text.size()) {
    const void* found = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    while (entry < count && column.starts[entry + 1] <= at) ++entry;
    if (entry >= count) break;
    scores.offer(entry, base);
    from = column.starts[entry + 1];
    ++entry;
  }
}

}  // namespace

std::string normalizeQuery(std::string_view query) {
  return removeWhiteSpace(toHiragana(toLowerCase(toHalfWidth(trimWhiteSpace(query)))));
}

std::vector<SearchHit> search(const DictionaryStore& store, const SearchIndex& index, std::string_view query) {
  const std::string n = normalizeQuery(query);
  if (n.empty() || store.entries.empty()) return {};
  ScoreAccumulator scores(store.entries);

  if (isRomajiQuery(n)) {
    const std::string m = foldLongVowels(n);
    const LookupResult roma = lookupKey(index.roma, n);
    const LookupResult loose = lookupKey(index.romaLoose, m);
    scores.offerAll(roma.exact, 104);
    scores.offerAll(loose.exact, 100);
    scores.offerAll(roma.prefix, 78);
    scores.offerAll(loose.prefix, 74);
  } else {
    const LookupResult form = lookupKey(index.form, n);
    const LookupResult reading = lookupKey(index.reading, n);
    scores.offerAll(form.exact, 120);
    scores.offerAll(form.prefix, 88);
    scores.offerAll(reading.exact, 112);
    scores.offerAll(reading.prefix, 84);
  }

  const std::vector<std::string> candidates = deinflect(n);
  for (std::size_t p = 0; p < candidates.size(); ++p) {
    const int b = 108 - 4 * static_cast<int>(p);
    const LookupResult form = lookupKey(index.form, candidates[p]);
    const LookupResult reading = lookupKey(index.reading, candidates[p]);
    scores.offerAll(form.exact, b);
    scores.offerAll(form.prefix, b - 18);
    scores.offerAll(reading.exact, b - 2);
    scores.offerAll(reading.prefix, b - 20);
  }

  if (hasIdeograph(n)) scanBlobs(index.zhBlobs, n, 56, scores);
  scanBlobs(index.blobs, n, 42, scores);
  return scores.ranked();
}

std::vector<SearchHit> search(std::string_view query) {
  const auto dictionary = currentDictionary();
  if (!dictionary) return {};
  return search(dictionary->store, dictionary->index, query);
}

std::optional<SearchHit> wordOfTheDay(const DictionaryStore& store, LocalDate date) {
  const auto n = static_cast<std::int64_t>(std::min<std::size_t>(WOTD_POOL, store.entries.size()));
  if (n == 0) return std::nullopt;
  const std::int64_t day = std::int64_t{date.year} * 372 + std::int64_t{date.month} * 31 + date.day;
  const auto idx = static_cast<EntryIndex>(((day % n) + n) % n);
  return SearchHit{idx, static_cast<double>(store.entries[idx].w)};
}

std::optional<SearchHit> wordOfTheDay(LocalDate date) {
  const auto dictionary = currentDictionary();
  if (!dictionary) return std::nullopt;
  return wordOfTheDay(dictionary->store, date);
}

}  // namespace veltori
