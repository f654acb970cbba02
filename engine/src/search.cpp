#include "veltori/search.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>
#include <span>

#include "veltori/deinflect.h"
#include "veltori/kanji_variants.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

// Best score per entry, remembering the order in which entries first scored.
class ScoreAccumulator {
 public:
  ScoreAccumulator(const std::vector<DictionaryEntry>& entries) : entries_(entries), score_(entries.size(), 0.0) {}

  void offer(EntryIndex idx, double base) {
    const double contribution = base + entries_[static_cast<std::size_t>(idx)].w * WEIGHT_FACTOR;
    double& current = score_[static_cast<std::size_t>(idx)];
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

  void offerAll(const std::vector<EntryIndex>& set, double base) {
    for (EntryIndex idx : set) offer(idx, base);
  }

  // From here on, the entries the fixed steps return keep their score: later matches
  // may only add entries, so those hits keep their order among themselves.
  void freeze() {
    const std::vector<SearchHit> fixed = ranked();
    frozen_.assign(seen_.size(), 0);
    for (const SearchHit& hit : fixed)
      frozen_[static_cast<std::size_t>(hit.idx / 64)] |= std::uint64_t{1} << (hit.idx % 64);
  }
  void offerNew(EntryIndex idx, double base) {
    if (!isFrozen(idx)) offer(idx, base);
  }

  // Score, then weight, higher first; ties keep their order of arrival. Only the first
  // RESULT_LIMIT are ordered, with arrival as the last key so that equals a stable sort.
  std::vector<SearchHit> ranked() const {
    struct Ranked {
      double score;
      int w;
      std::uint32_t arrival;
      EntryIndex idx;
    };
    std::vector<Ranked> all;
    all.reserve(order_.size());
    for (std::size_t n = 0; n < order_.size(); ++n) {
      const EntryIndex idx = order_[n];
      all.push_back({score_[static_cast<std::size_t>(idx)], entries_[static_cast<std::size_t>(idx)].w,
                     static_cast<std::uint32_t>(n), idx});
    }
    const auto before = [](const Ranked& a, const Ranked& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.w != b.w) return a.w > b.w;
      return a.arrival < b.arrival;
    };
    const std::size_t keep = std::min(all.size(), RESULT_LIMIT);
    std::vector<SearchHit> hits;
    hits.reserve(keep);
    if (frozen_.empty() || all.size() <= RESULT_LIMIT) {
      std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(), before);
      for (std::size_t n = 0; n < keep; ++n) hits.push_back({all[n].idx, all[n].score});
      return hits;
    }
    // The hits the fixed steps returned all stay; a later match joins them when it ranks
    // within the first RESULT_LIMIT, so the list may run a few past the limit.
    std::sort(all.begin(), all.end(), before);
    std::size_t frozenLeft = 0;
    for (const auto& r : all) frozenLeft += isFrozen(r.idx) ? 1u : 0u;
    for (std::size_t n = 0; n < all.size() && (n < RESULT_LIMIT || frozenLeft > 0); ++n) {
      const bool frozen = isFrozen(all[n].idx);
      if (frozen || n < RESULT_LIMIT) hits.push_back({all[n].idx, all[n].score});
      if (frozen) --frozenLeft;
    }
    return hits;
  }

 private:
  bool isFrozen(EntryIndex idx) const {
    return idx < static_cast<EntryIndex>(frozen_.size() * 64) &&
           (frozen_[static_cast<std::size_t>(idx / 64)] >> (idx % 64) & 1);
  }
  bool present(EntryIndex idx) const {
    return idx < static_cast<EntryIndex>(seen_.size() * 64) &&
           (seen_[static_cast<std::size_t>(idx / 64)] >> (idx % 64) & 1);
  }
  void markPresent(EntryIndex idx) {
    if (seen_.empty()) seen_.assign((entries_.size() + 63) / 64, 0);
    seen_[static_cast<std::size_t>(idx / 64)] |= std::uint64_t{1} << (idx % 64);
  }

  const std::vector<DictionaryEntry>& entries_;
  std::vector<double> score_;
  std::vector<std::uint64_t> seen_;
  std::vector<std::uint64_t> frozen_;
  std::vector<EntryIndex> order_;
};

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isRomajiQuery(std::string_view n) {
  if (n.empty() || !isAsciiAlnum(n[0])) return false;
  return std::all_of(n.begin() + 1, n.end(), [](char c) { return isAsciiAlnum(c) || c == '\'' || c == '-'; });
}

// Substring search tuned for the blob columns. It filters on the needle's two rarest
// bytes (counted over the whole column), 16 positions at a time where the target has
// vector instructions, else with memchr on the rarest byte; candidates are then checked
// whole. Text that is mostly kana lead bytes and common letters stops it rarely.
class NeedleFinder {
 public:
  NeedleFinder(std::string_view needle, const std::array<std::uint32_t, 256>& counts) : needle_(needle) {
    const auto count = [&](std::size_t n) { return counts[static_cast<unsigned char>(needle[n])]; };
    for (std::size_t n = 1; n < needle.size(); ++n) {
      if (count(n) < count(rare_)) rare_ = n;
    }
    // A byte this rare makes memchr stop seldom enough to beat the vector filter.
    const std::uint64_t total = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    veryRare_ = std::uint64_t{count(rare_)} * 512 < total;
    second_ = rare_ == 0 ? needle.size() - 1 : 0;
    for (std::size_t n = 0; n < needle.size(); ++n) {
      if (n != rare_ && needle[n] != needle[rare_] && count(n) < count(second_)) second_ = n;
    }
  }

  // Position of the first occurrence at or after `from`, or npos.
  std::size_t find(std::string_view text, std::size_t from) const {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    if (needle_.size() >= 2 && !veryRare_) return findPairs(text, from);
#endif
    const char rareByte = needle_[rare_];
    std::size_t probe = from + rare_;
    while (probe < text.size()) {
      const void* hit = std::memchr(text.data() + probe, rareByte, text.size() - probe);
      if (hit == nullptr) return std::string_view::npos;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      if (matchesAt(text, at - rare_)) return at - rare_;
      probe = at + 1;
    }
    return std::string_view::npos;
  }

 private:
  bool matchesAt(std::string_view text, std::size_t start) const {
    return start + needle_.size() <= text.size() &&
           std::memcmp(text.data() + start, needle_.data(), needle_.size()) == 0;
  }

#if defined(__SSE2__) || defined(__wasm_simd128__)
  using Bytes16 = unsigned char __attribute__((vector_size(16)));

  static Bytes16 load(const char* at) {
    Bytes16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }

  std::size_t findPairs(std::string_view text, std::size_t from) const {
    const std::size_t n = needle_.size();
    const Bytes16 first = Bytes16{} + static_cast<unsigned char>(needle_[rare_]);
    const Bytes16 second = Bytes16{} + static_cast<unsigned char>(needle_[second_]);
    std::size_t start = from;
    // Blocks of 16 candidate starts whose every load stays inside the text.
    for (; start + n - 1 + 16 <= text.size(); start += 16) {
      const Bytes16 hits =
          (load(text.data() + start + rare_) == first) & (load(text.data() + start + second_) == second);
      std::uint64_t halves[2];
      std::memcpy(halves, &hits, sizeof halves);
      if ((halves[0] | halves[1]) == 0) continue;
      for (std::size_t k = 0; k < 16; ++k) {
        if (hits[k] && matchesAt(text, start + k)) return start + k;
      }
    }
    for (; start + n <= text.size(); ++start) {
      if (matchesAt(text, start)) return start;
    }
    return std::string_view::npos;
  }
#endif

  std::string_view needle_;
  std::size_t rare_ = 0;
  std::size_t second_ = 0;
  bool veryRare_ = false;
};

// Offers every entry whose text contains the needle, in ascending entry index.
void scanBlobs(const BlobColumn& column, std::string_view needle, double base, ScoreAccumulator& scores) {
  const std::string_view text = column.text;
  const NeedleFinder finder(needle, column.byteCounts);
  const auto count = static_cast<EntryIndex>(column.size());
  std::size_t from = 0;
  EntryIndex entry = 0;
  while (from < text.size()) {
    const std::size_t at = finder.find(text, from);
    if (at == std::string_view::npos) break;
    while (entry < count && column.starts[static_cast<std::size_t>(entry) + 1] <= at) ++entry;
    if (entry >= count) break;
    scores.offer(entry, base);
    from = column.starts[static_cast<std::size_t>(entry) + 1];
    ++entry;
  }
}

bool hasKana(std::string_view n) {
  std::size_t pos = 0;
  while (pos < n.size()) {
    const char32_t cp = nextCodePoint(n, pos);
    if (cp >= 0x3041 && cp <= 0x30FF) return true;
  }
  return false;
}

// The words of a query in Latin letters, lower-cased; a leading "to" (the verb marker)
// dropped. Empty when the query holds anything but ASCII letters, digits, spaces and
// light punctuation.
std::vector<std::string> englishWords(std::string_view query) {
  const std::string text = toLowerCase(toHalfWidth(trimWhiteSpace(query)));
  std::vector<std::string> words;
  std::string word;
  bool letters = false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return {};
    if (isAsciiAlnum(c) || c == '\'' || c == '-') {
      word.push_back(c);
      letters = letters || (c >= 'a' && c <= 'z');
    } else if (c == ' ' || c == '\t' || c == '.' || c == ',' || c == '!' || c == '?' || c == '/') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      return {};
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (!letters) return {};
  if (words.size() > 1 && words[0] == "to") words.erase(words.begin());
  return words;
}

// The entries of the key equal to `probe`, without the prefix scan.
std::span<const EntryIndex> exactIds(const KeyTable& table, std::string_view probe) {
  const std::size_t l = lowerBound(table.keys, probe);
  if (l < table.keys.size() && table.keys[l] == probe) return table.ids(l);
  return {};
}

std::vector<EntryIndex> intersect(std::span<const EntryIndex> a, std::span<const EntryIndex> b) {
  std::vector<EntryIndex> both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both;
}

// Where `phrase` stands as whole words in `text`, or npos.
std::size_t findWholeWords(std::string_view text, std::string_view phrase) {
  for (std::size_t at = text.find(phrase); at != std::string_view::npos; at = text.find(phrase, at + 1)) {
    const std::size_t end = at + phrase.size();
    if ((at == 0 || !isWordChar(text[at - 1])) && (end >= text.size() || !isWordChar(text[end]))) return at;
  }
  return std::string_view::npos;
}

// Where a gloss equal to `phrase` stands among the tab-separated glosses of `own`:
// 0 none, 1 a later gloss, 2 the first gloss of the first sense.
int glossEquals(std::string_view own, std::string_view phrase, char separator) {
  int found = 0;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = std::min(own.find(separator, start), own.size());
    if (own.substr(start, end - start) == phrase) return first ? 2 : 1;
    if (end >= own.size()) return found;
    start = end + 1;
  }
}

struct EnglishMatches {
  std::vector<EntryIndex> exactFirst, exact;        // a gloss equal to the phrase: first gloss, later gloss
  std::vector<std::pair<EntryIndex, bool>> phrase;  // entries holding the phrase; whether in the first gloss
  std::vector<EntryIndex> allWords;                 // entries holding every word, when no phrase matched
};

// Matches through the word table: the entries holding every word of the phrase, then
// the phrase itself checked in their glosses.
EnglishMatches englishWordMatches(const SearchIndex& index, std::string_view phrase) {
  EnglishMatches out;
  std::vector<std::string_view> words;
  forEachWord(phrase, [&](std::string_view word) { words.push_back(word); });
  if (words.empty()) return out;
  std::vector<EntryIndex> holding;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const auto ids = exactIds(index.englishWords, words[w]);
    holding = w == 0 ? std::vector<EntryIndex>(ids.begin(), ids.end()) : intersect(holding, ids);
    if (holding.empty()) return out;
  }
  for (EntryIndex idx : holding) {
    const std::string_view own = index.englishBlobs.at(idx);
    const int equal = glossEquals(own, phrase, '\t');
    if (equal == 2) out.exactFirst.push_back(idx);
    if (equal == 1) out.exact.push_back(idx);
    const std::size_t at = findWholeWords(own, phrase);
    if (at == std::string_view::npos) continue;
    const std::size_t firstEnd = own.find('\t');
    out.phrase.emplace_back(idx, firstEnd == std::string_view::npos || at + phrase.size() <= firstEnd);
  }
  if (out.phrase.empty()) out.allWords = std::move(holding);
  return out;
}

// Every spelling of the query with its Chinese characters replaced by the kanji they
// stand for, the query itself left out; at most `limit`.
std::vector<std::string> mappedSpellings(std::string_view n, std::size_t limit) {
  std::vector<std::string> spellings = {""};
  bool changed = false;
  std::size_t pos = 0;
  while (pos < n.size()) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(n, pos);
    const std::string_view self = n.substr(start, pos - start);
    std::vector<std::string_view> options;
    const std::string_view variants = kanjiVariants(cp);
    for (std::size_t at = 0; at < variants.size();) {
      const std::size_t s = at;
      nextCodePoint(variants, at);
      options.push_back(variants.substr(s, at - s));
    }
    if (options.empty()) {
      options.push_back(self);
    } else {
      changed = true;
    }
    std::vector<std::string> next;
    for (const auto& prefix : spellings) {
      for (auto option : options) {
        if (next.size() < limit) next.push_back(prefix + std::string(option));
      }
    }
    spellings = std::move(next);
  }
  if (!changed) return {};
  std::erase(spellings, std::string(n));
  return spellings;
}

constexpr std::size_t MAPPED_SPELLING_LIMIT = 64;

}  // namespace

std::string normalizeQuery(std::string_view query) {
  return removeWhiteSpace(toHiragana(foldHalfWidthKana(toLowerCase(toHalfWidth(trimWhiteSpace(query))))));
}

namespace {

// The base of the single-pass candidate at place `p` of the deinflection list.
double candidateBase(std::size_t p) {
  return SCORE_TIERS.candidateFirst - SCORE_TIERS.candidatePlaceStep * static_cast<double>(p);
}

// The word of the day walks the pool one entry a day: every date gets its own number,
// counting months as 31 days and years as 12 such months, so the days of a month are
// consecutive numbers and no two dates share one.
std::int64_t dayNumber(LocalDate date) {
  constexpr std::int64_t DAYS_PER_MONTH = 31, DAYS_PER_YEAR = 12 * DAYS_PER_MONTH;
  return std::int64_t{date.year} * DAYS_PER_YEAR + std::int64_t{date.month} * DAYS_PER_MONTH + date.day;
}

}  // namespace

std::vector<SearchHit> search(const DictionaryStore& store, const SearchIndex& index, std::string_view query) {
  const std::string n = normalizeQuery(query);
  if (n.empty() || store.entries.empty()) return {};
  ScoreAccumulator scores(store.entries);

  // English words: exact glosses, then the phrase as whole words, then every word.
  const std::vector<std::string> words = englishWords(query);
  std::string phrase;
  for (const auto& word : words) phrase += (phrase.empty() ? "" : " ") + word;
  std::vector<std::pair<EntryIndex, bool>> wordMatches;
  std::vector<EntryIndex> allWords;
  std::vector<EntryIndex> englishFirst, englishExact;
  if (phrase.size() >= 2) {
    EnglishMatches matches = englishWordMatches(index, phrase);
    englishFirst = std::move(matches.exactFirst);
    englishExact = std::move(matches.exact);
    wordMatches = std::move(matches.phrase);
    allWords = std::move(matches.allWords);
  }
  const bool english = !englishExact.empty() || !wordMatches.empty() || !allWords.empty();
  const double prefixStep = english ? SCORE_TIERS.romajiPrefixDemotion : 0;

  // Romaji as typed (tyotto, ko-hi-, kōhī, shimbun) is looked up as its Hepburn spelling too.
  std::string hepburn;
  if (const auto kana = romajiToHiragana(n)) hepburn = toRomaji(*kana);

  bool japaneseWord = false;
  if (isRomajiQuery(n) || !hepburn.empty()) {
    std::vector<std::string> keys;
    if (isRomajiQuery(n)) keys.push_back(n);
    if (!hepburn.empty() && hepburn != n) keys.push_back(hepburn);
    for (const auto& key : keys) {
      const std::string m = foldLongVowels(key);
      const LookupResult roma = lookupKey(index.roma, key);
      const LookupResult loose = lookupKey(index.romaLoose, m);
      scores.offerAll(roma.exact, SCORE_TIERS.romajiExact);
      scores.offerAll(loose.exact, SCORE_TIERS.romajiLooseExact);
      for (EntryIndex idx : englishFirst) scores.offer(idx, SCORE_TIERS.englishExactFirst);
      for (EntryIndex idx : roma.prefix) scores.offer(idx, SCORE_TIERS.romajiPrefix - prefixStep);
      for (EntryIndex idx : loose.prefix) scores.offer(idx, SCORE_TIERS.romajiLoosePrefix - prefixStep);
    }
  } else {
    const LookupResult form = lookupKey(index.form, n);
    const LookupResult reading = lookupKey(index.reading, n);
    scores.offerAll(form.exact, SCORE_TIERS.formExact);
    scores.offerAll(form.prefix, SCORE_TIERS.formPrefix);
    scores.offerAll(reading.exact, SCORE_TIERS.readingExact);
    scores.offerAll(reading.prefix, SCORE_TIERS.readingPrefix);
    japaneseWord = !form.exact.empty() || !reading.exact.empty();
  }
  for (EntryIndex idx : englishFirst) scores.offer(idx, SCORE_TIERS.englishExactFirst);
  for (EntryIndex idx : englishExact) scores.offer(idx, SCORE_TIERS.englishExact);
  for (const auto& [idx, first] : wordMatches) {
    scores.offer(idx, first ? SCORE_TIERS.englishWordFirst : SCORE_TIERS.englishWord);
  }
  for (EntryIndex idx : allWords) scores.offer(idx, SCORE_TIERS.englishAllWords);

  // Chinese: a query with Chinese characters, no kana and no Japanese word of that spelling.
  const bool chinese = hasKanji(n) && !japaneseWord && !hasKana(n);
  if (chinese) {
    // Entries whose Chinese glosses hold the query; those with a gloss equal to it.
    const BlobColumn& zh = index.zhBlobs;
    const NeedleFinder finder(n, zh.byteCounts);
    const auto count = static_cast<EntryIndex>(zh.size());
    EntryIndex entry = 0;
    for (std::size_t from = 0; from < zh.text.size();) {
      const std::size_t at = finder.find(zh.text, from);
      if (at == std::string_view::npos) break;
      while (entry < count && zh.starts[static_cast<std::size_t>(entry) + 1] <= at) ++entry;
      if (entry >= count) break;
      const int equal = glossEquals(zh.at(entry), n, ' ');
      if (equal > 0) scores.offer(entry, equal == 2 ? SCORE_TIERS.chineseExactFirst : SCORE_TIERS.chineseExact);
      from = zh.starts[static_cast<std::size_t>(entry) + 1];
      ++entry;
    }
  }

  const Deinflection deinflection = deinflectAll(n);
  const std::vector<std::string>& candidates = deinflection.forms;
  for (std::size_t p = 0; p < deinflection.firstChained; ++p) {
    const double b = candidateBase(p);
    const LookupResult form = lookupKey(index.form, candidates[p]);
    const LookupResult reading = lookupKey(index.reading, candidates[p]);
    scores.offerAll(form.exact, b);
    scores.offerAll(form.prefix, b - SCORE_TIERS.candidateFormPrefixDrop);
    scores.offerAll(reading.exact, b - SCORE_TIERS.candidateReadingDrop);
    scores.offerAll(reading.prefix, b - SCORE_TIERS.candidateReadingPrefixDrop);
  }

  if (hasKanji(n)) scanBlobs(index.zhBlobs, n, SCORE_TIERS.chineseGlossScan, scores);
  scanBlobs(index.blobs, n, SCORE_TIERS.textScan, scores);
  if (chinese) {
    for (const auto& spelling : mappedSpellings(n, MAPPED_SPELLING_LIMIT)) {
      for (EntryIndex idx : exactIds(index.form, spelling)) scores.offer(idx, SCORE_TIERS.chineseMappedForm);
    }
  }

  if (deinflection.firstChained < candidates.size()) scores.freeze();
  // Stacked and colloquial endings: fewer steps first, then weight; not above what the
  // candidate's place in the list would give it, unless that falls under the floor.
  for (std::size_t p = deinflection.firstChained; p < candidates.size(); ++p) {
    const double byPlace = candidateBase(p);
    const double bySteps =
        SCORE_TIERS.chainedForm - SCORE_TIERS.chainedStep * (deinflection.steps[p - deinflection.firstChained] - 1);
    const double base = std::min(std::max(byPlace, SCORE_TIERS.chainedFloor), bySteps);
    for (EntryIndex idx : exactIds(index.form, candidates[p])) scores.offerNew(idx, base);
    for (EntryIndex idx : exactIds(index.reading, candidates[p])) {
      scores.offerNew(idx, base - (SCORE_TIERS.chainedForm - SCORE_TIERS.chainedReading));
    }
  }
  return scores.ranked();
}

std::optional<SearchHit> wordOfTheDay(const DictionaryStore& store, LocalDate date) {
  const auto n = static_cast<std::int64_t>(std::min<std::size_t>(WOTD_POOL, store.entries.size()));
  if (n == 0) return std::nullopt;
  const auto idx = static_cast<EntryIndex>(((dayNumber(date) % n) + n) % n);
  return SearchHit{idx, static_cast<double>(store.entries[static_cast<std::size_t>(idx)].w)};
}

}  // namespace veltori
