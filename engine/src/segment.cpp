// Splitting Japanese text into dictionary words.
//
// Each run of Japanese characters is split along the cheapest path through every match
// that starts at each position (exact written forms and readings, chained deinflections,
// an honorific お/ご before a word, a run of kanji numerals). A token costs one, plus a
// little for a rare entry or a deinflected reading, so fewer and commoner words win
// (は|まだ over はま|だ). Text no entry covers becomes an unknown token that costs more
// than any word; it keeps a small kana, ー or the kana after っ with it (めっちゃ), and an
// unknown katakana run stays whole (スマホ). Punctuation, Latin letters, digits and white
// space pass through as runs of their own.
#include "veltori/segment.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <unordered_map>

#include "veltori/deinflect.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

struct Char {
  char32_t cp;          // as written
  std::string folded;   // as looked up: half-width to full, katakana to hiragana
  char32_t key;         // the first character of `folded`
  std::uint32_t utf16;  // offset of the character in UTF-16 code units
  std::size_t byte;     // offset in the input
  bool beginsNoWord;    // read once: path costs ask it of every match
};

constexpr char32_t LONG_VOWEL_MARK = U'ー';

bool isHiragana(char32_t cp) { return cp >= 0x3041 && cp <= 0x309F; }
bool isKatakana(char32_t cp) {
  return (cp >= 0x30A1 && cp <= 0x30FA) || cp == LONG_VOWEL_MARK || (cp >= 0xFF66 && cp <= 0xFF9F);
}
bool isKana(char32_t cp) { return isHiragana(cp) || (cp >= 0x30A1 && cp <= 0x30FF) || (cp >= 0xFF66 && cp <= 0xFF9F); }
bool isJapanese(char32_t cp) { return isKana(cp) || isKanji(cp) || cp == U'々' || cp == LONG_VOWEL_MARK; }
bool isAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }
bool isAsciiDigit(char32_t cp) { return cp >= '0' && cp <= '9'; }

// Characters no word begins with: small kana and the long vowel mark.
bool beginsNoWord(char32_t cp) {
  static constexpr std::u32string_view SMALL = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶーｧｨｩｪｫｬｭｮｯｰ";
  return SMALL.find(cp) != std::u32string_view::npos;
}
bool isSokuon(char32_t cp) { return cp == U'っ' || cp == U'ッ' || cp == U'ｯ'; }

bool isKanjiNumeral(char32_t cp) {
  static constexpr std::u32string_view NUMERALS = U"〇一二三四五六七八九十百千万億兆";
  return NUMERALS.find(cp) != std::u32string_view::npos;
}

// Sentence-final and topic particles: a set expression ending in one (ですか, 今日は)
// is read as its head and the particle when it stands inside a sentence.
bool isTrailingParticle(char32_t cp) {
  static constexpr std::u32string_view PARTICLES = U"かねよはなわぞさの";
  return PARTICLES.find(cp) != std::u32string_view::npos;
}

// The character as the key tables hold it.
std::string fold(char32_t cp) {
  std::string one;
  appendUtf8(one, cp);
  return toHiragana(foldHalfWidthKana(toHalfWidth(one)));
}

std::span<const EntryIndex> exactIds(const KeyTable& table, std::string_view key) {
  const std::size_t l = lowerBound(table.keys, key);
  if (l < table.keys.size() && table.keys[l] == key) return table.ids(l);
  return {};
}

// The first key not below `key`, searched from `lo` on by galloping: the next key of a
// growing text is usually near the last one.
std::size_t lowerBoundFrom(const std::vector<std::string>& keys, std::size_t lo, std::string_view key) {
  std::size_t step = 1;
  while (lo + step <= keys.size() && std::string_view(keys[lo + step - 1]) < key) {
    lo += step;
    step *= 2;
  }
  std::size_t hi = std::min(keys.size(), lo + step);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (std::string_view(keys[mid]) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool isPrefixOfSomeKey(const KeyTable& table, std::string_view key) {
  const std::size_t l = lowerBound(table.keys, key);
  return l < table.keys.size() && std::string_view(table.keys[l]).starts_with(key);
}

bool isPrefixOfSomeKey(const SearchIndex& index, std::string_view key) {
  return isPrefixOfSomeKey(index.form, key) || isPrefixOfSomeKey(index.reading, key);
}

bool hasPartOfSpeech(const DictionaryEntry& e, bool (*test)(std::string_view)) {
  for (const auto& sense : e.s) {
    for (auto p : sense.p) {
      if (test(p)) return true;
    }
  }
  return false;
}

bool isNounLike(std::string_view p) {
  return !p.starts_with("v") && !p.starts_with("adj-i") && p != "exp" && p != "int";
}

// Whether an entry can be the word a chained form names: its part of speech has the class.
bool entryHasClass(const DictionaryEntry& e, unsigned wordClass) {
  for (const auto& sense : e.s) {
    for (auto p : sense.p) {
      if ((wordClass & CLASS_ICHIDAN) && (p.starts_with("v1") || p == "vz")) return true;
      if ((wordClass & CLASS_GODAN) && p.starts_with("v5")) return true;
      if ((wordClass & CLASS_SURU) && p.starts_with("vs")) return true;
      if ((wordClass & CLASS_KURU) && p == "vk") return true;
      if ((wordClass & CLASS_ZURU) && p == "vz") return true;
      if ((wordClass & CLASS_ADJECTIVE) && p.starts_with("adj-i")) return true;
      if ((wordClass & CLASS_NOUN) && !p.starts_with("v") && !p.starts_with("adj-i")) return true;
    }
  }
  return false;
}

// Every sense a set phrase or interjection (ですか, 今日は as a greeting).
bool isSetPhrase(const DictionaryEntry& e) {
  if (e.s.empty()) return false;
  for (const auto& sense : e.s) {
    const bool phrase = std::any_of(sense.p.begin(), sense.p.end(), [](auto p) { return p == "exp" || p == "int"; });
    if (!phrase) return false;
  }
  return true;
}

// Usually written in kana: no written form, or its first sense says so.
bool usuallyKana(const DictionaryEntry& e) {
  if (e.k.empty()) return true;
  if (e.s.empty()) return false;
  return std::find(e.s[0].m.begin(), e.s[0].m.end(), "uk") != e.s[0].m.end();
}

bool allKana(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = nextCodePoint(text, pos);
    if (!isKana(cp) && cp != LONG_VOWEL_MARK) return false;
  }
  return true;
}

// Entries best first: for text in kana the words usually written so (the particle は
// before 歯), then the more common, then earlier in the file.
void rank(std::vector<EntryIndex>& ids, const DictionaryStore& store, bool kanaText) {
  if (ids.size() < 2) return;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // Sort keys looked up once per entry, not once per comparison; the lists are short,
  // so a stable insertion sort.
  struct Keyed {
    bool kana;
    int w;
    EntryIndex idx;
  };
  std::array<Keyed, 32> small;
  std::vector<Keyed> large;
  Keyed* keyed = small.data();
  if (ids.size() > small.size()) {
    large.resize(ids.size());
    keyed = large.data();
  }
  const auto before = [](const Keyed& a, const Keyed& b) { return a.kana != b.kana ? a.kana : a.w > b.w; };
  for (std::size_t n = 0; n < ids.size(); ++n) {
    const auto& e = store.entries[static_cast<std::size_t>(ids[n])];
    Keyed k{kanaText && usuallyKana(e), e.w, ids[n]};
    std::size_t at = n;
    for (; at > 0 && before(k, keyed[at - 1]); --at) keyed[at] = keyed[at - 1];
    keyed[at] = k;
  }
  for (std::size_t n = 0; n < ids.size(); ++n) ids[n] = keyed[n].idx;
}

// Token costs. A word costs one, so fewer words win; the rest only breaks near ties.
constexpr double WORD_COST = 1.0;
constexpr double RARITY_PER_WEIGHT = 0.015;  // per weight point below the commonest words
constexpr int COMMON_WEIGHT = 46;
constexpr double DEINFLECTED_COST = 0.05;          // an exact match wins a tie
constexpr double HONORIFIC_COST = 0.1;             // お名前 read through 名前
constexpr double NUMERAL_RUN_COST = 1.3;           // 三千五百: worse than a word that spells it
constexpr double UNKNOWN_COST = 2.5;               // one character no entry covers
constexpr double UNKNOWN_KATAKANA_BASE = 1.8;      // a katakana run no entry covers, whole
constexpr double UNKNOWN_KATAKANA_PER_CHAR = 0.3;  // so several known loanwords still win
constexpr double KANJI_WORD_IN_KATAKANA_COST = 0.5;
constexpr double SPLIT_PHRASE_COST = 1.5;     // ですか inside a sentence reads です|か
constexpr double BROKEN_BOUNDARY_COST = 4.0;  // a boundary before ー or a small kana, after っ
constexpr std::size_t INFLECTION_REACH = 10;  // kana an ending may add after a known stem
// A deinflection of more steps must name a clearly commoner word to win (された: する over される).
constexpr int WEIGHT_PER_STEP = 4;

double rarity(const DictionaryEntry& e) { return std::max(0, COMMON_WEIGHT - e.w) * RARITY_PER_WEIGHT; }

struct Match {
  std::size_t length = 0;       // characters
  std::vector<EntryIndex> ids;  // best first; empty for an unknown or numeral token
  std::string base;             // dictionary form when deinflected
  std::vector<std::string> inflection;
  double cost = 0;
};

// Kept across the runs of one text: the deinflections met so far, and buffers reused at
// every position instead of allocated anew.
struct Scratch {
  std::unordered_map<std::string, std::vector<ChainedForm>> chained;
  std::string key, longest, probe;
  // Where each first character's keys begin in the form and reading tables.
  std::unordered_map<char32_t, std::array<std::size_t, 2>> firstKey;
  // The entries each deinflected form names, as written and as read; the forms are
  // the strings held in `chained`, which stay put for the whole text.
  std::unordered_map<std::string_view, std::array<std::span<const EntryIndex>, 2>> exact;
  std::vector<EntryIndex> ids, formIds, bestIds, all;
};

class RunSegmenter {
 public:
  RunSegmenter(const DictionaryStore& store, const SearchIndex& index, const std::vector<Char>& chars,
               std::size_t begin, std::size_t end, Scratch& scratch)
      : store_(store), index_(index), chars_(chars), begin_(begin), end_(end), scratch_(scratch) {}

  // The cheapest path through the run, as matches in order.
  std::vector<Match> split() {
    const std::size_t n = end_ - begin_;
    std::vector<std::vector<Match>> at(n);
    for (std::size_t i = 0; i < n; ++i) at[i] = wordsAt(begin_ + i);
    for (std::size_t i = 0; i < n; ++i) {
      addHonorific(begin_ + i, at[i], i + 1 < n ? at[i + 1] : std::vector<Match>{});
      addNumeralRun(begin_ + i, at[i]);
      addUnknown(begin_ + i, at[i]);
    }
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> choice(n, 0);
    best[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t k = 0; k < at[i].size(); ++k) {
        const Match& m = at[i][k];
        const std::size_t next = i + m.length;
        const double total = m.cost + boundaryCost(begin_ + next) + phraseCost(m, begin_ + next) + best[next];
        if (total < best[i] || (total == best[i] && m.length > at[i][choice[i]].length)) {
          best[i] = total;
          choice[i] = k;
        }
      }
    }
    std::vector<Match> path;
    for (std::size_t i = 0; i < n;) {
      path.push_back(std::move(at[i][choice[i]]));
      i += path.back().length;
    }
    return path;
  }

 private:
  const DictionaryEntry& entry(EntryIndex idx) const { return store_.entries[static_cast<std::size_t>(idx)]; }

  std::string foldedText(std::size_t from, std::size_t to) const {
    std::string out;
    for (std::size_t j = from; j < to; ++j) out += chars_[j].folded;
    return out;
  }

  bool allKatakana(std::size_t from, std::size_t to) const {
    for (std::size_t j = from; j < to; ++j) {
      if (!isKatakana(chars_[j].cp)) return false;
    }
    return true;
  }

  Match word(std::size_t from, std::size_t length, const std::vector<EntryIndex>& ids, std::string_view key) const {
    Match m;
    m.length = length;
    m.ids = std::move(ids);
    rank(m.ids, store_, allKana(key));
    const auto& top = entry(m.ids[0]);
    m.cost = WORD_COST + rarity(top);
    // Katakana that only spells the reading of a word written in kanji (スマ|ホ).
    if (!usuallyKana(top) && allKatakana(from, from + length)) m.cost += KANJI_WORD_IN_KATAKANA_COST;
    return m;
  }

  // Exact matches of each length, then the longest deinflected one when longer.
  std::vector<Match> wordsAt(std::size_t i) const {
    std::vector<Match> out;
    if (!isJapanese(chars_[i].cp) || chars_[i].beginsNoWord) return out;
    std::size_t reach = i;
    while (reach < end_ && reach - i < SEGMENT_MAX_WORD) ++reach;

    std::size_t stem = 0;  // longest length that begins some key
    std::size_t stemBytes = 0;
    std::string& key = scratch_.key;
    key.clear();
    std::vector<EntryIndex>& ids = scratch_.ids;
    auto [firstKey, added] = scratch_.firstKey.try_emplace(chars_[i].cp);
    if (added) {
      const std::string& first = chars_[i].folded;
      firstKey->second = {lowerBound(index_.form.keys, first), lowerBound(index_.reading.keys, first)};
    }
    std::size_t from[2] = {firstKey->second[0], firstKey->second[1]};
    for (std::size_t j = i; j < reach; ++j) {
      // A long vowel mark after hiragana only draws the sound out (すごーい).
      const bool drawnOut = chars_[j].cp == LONG_VOWEL_MARK && j > i && isHiragana(chars_[j - 1].cp) &&
                            !isPrefixOfSomeKey(index_, key + chars_[j].folded);
      if (!drawnOut) key += chars_[j].folded;
      bool prefix = false;
      ids.clear();
      for (std::size_t t = 0; t < 2; ++t) {
        const KeyTable* table = t == 0 ? &index_.form : &index_.reading;
        // The key only grows, so its place only moves on from the last one.
        const std::size_t l = from[t] = j == i ? from[t] : lowerBoundFrom(table->keys, from[t], key);
        if (l >= table->keys.size() || !std::string_view(table->keys[l]).starts_with(key)) continue;
        prefix = true;
        if (table->keys[l] == key) {
          const auto found = table->ids(l);
          ids.insert(ids.end(), found.begin(), found.end());
        }
      }
      if (!prefix) break;
      stem = j + 1 - i;
      stemBytes = key.size();
      if (!ids.empty()) out.push_back(word(i, stem, ids, key));
    }
    if (stem == 0) return out;

    const std::size_t exactLength = out.empty() ? 0 : out.back().length;
    Match inflected = longestDeinflected(i, stemBytes, std::max<std::size_t>(exactLength, 2));
    if (inflected.length > exactLength) {
      out.push_back(std::move(inflected));
    } else if (inflected.length == exactLength && !out.empty()) {
      // The same text read both ways (した: 下, and the past of する): the exact word
      // first, the deinflected ones among the alternatives.
      for (EntryIndex idx : inflected.ids) {
        if (std::find(out.back().ids.begin(), out.back().ids.end(), idx) == out.back().ids.end())
          out.back().ids.push_back(idx);
      }
    }
    return out;
  }

  // A known stem followed by kana, longest first; of the forms one length reaches, the
  // nearest common word is the token's entry and the others its alternatives.
  Match longestDeinflected(std::size_t i, std::size_t stemBytes, std::size_t shortest) const {
    std::size_t last = i;
    for (std::size_t bytes = 0; bytes < stemBytes; ++last) bytes += chars_[last].folded.size();
    const std::size_t afterStem = last;
    const std::size_t pastStem = stemBytes + (afterStem < end_ ? chars_[afterStem].folded.size() : 0);
    while (
        last < end_ && last - afterStem < INFLECTION_REACH &&
        (isHiragana(chars_[last].key) || (STEM_AUXILIARY_KANJI.find(chars_[last].cp) != std::u32string_view::npos))) {
      ++last;
    }
    // Each shorter span is a prefix of the longest one: fold it once.
    std::string& longest = scratch_.longest;
    longest.clear();
    for (std::size_t j = i; j < last; ++j) longest += chars_[j].folded;
    std::size_t surfaceBytes = longest.size();
    std::vector<EntryIndex>& ids = scratch_.formIds;
    std::vector<EntryIndex>& bestIds = scratch_.bestIds;
    std::vector<EntryIndex>& all = scratch_.all;
    for (std::size_t end = last; end >= i + shortest && end > i; surfaceBytes -= chars_[--end].folded.size()) {
      const std::string_view surface(longest.data(), surfaceBytes);
      // Most spans end in no inflected ending at all.
      if (!mayDeinflectChained(surface)) continue;
      const ChainedForm* bestForm = nullptr;
      int bestScore = std::numeric_limits<int>::min();
      bool bestKana = false;
      const bool kanaSurface = allKana(surface);
      bestIds.clear();
      all.clear();
      const auto& forms = chained(surface, pastStem);
      for (const auto& form : forms) {
        // Particles and the copula after a noun stay tokens of their own (駅 | で).
        if (form.wordClass == CLASS_NOUN) continue;
        // Endings change only the end: a form going on past the longest known beginning is no key.
        const std::size_t kept = static_cast<std::size_t>(
            std::mismatch(form.form.begin(), form.form.end(), surface.begin(), surface.end()).first -
            form.form.begin());
        if (kept >= pastStem) continue;
        ids.clear();
        for (auto set : exactBoth(form.form)) {
          for (EntryIndex idx : set) {
            if (entryHasClass(entry(idx), form.wordClass)) ids.push_back(idx);
          }
        }
        if (ids.empty()) continue;
        rank(ids, store_, kanaSurface);
        all.insert(all.end(), ids.begin(), ids.end());
        const auto& top = entry(ids[0]);
        const int score = top.w - WEIGHT_PER_STEP * form.steps;
        const bool kana = kanaSurface && usuallyKana(top);
        if (bestForm == nullptr || kana > bestKana || (kana == bestKana && score > bestScore)) {
          bestForm = &form;
          bestScore = score;
          bestKana = kana;
          bestIds = ids;
        }
      }
      if (bestForm == nullptr) continue;
      for (EntryIndex idx : all) {
        if (std::find(bestIds.begin(), bestIds.end(), idx) == bestIds.end()) bestIds.push_back(idx);
      }
      Match m;
      m.length = end - i;
      m.ids = bestIds;
      m.base = bestForm->form;
      m.inflection.assign(bestForm->labels.begin(), bestForm->labels.end());
      m.cost = WORD_COST + rarity(entry(m.ids[0])) + DEINFLECTED_COST;
      return m;
    }
    return {};
  }

  // お/ご before a word written in kanji: the word's own entry (お名前, お待ちください).
  void addHonorific(std::size_t i, std::vector<Match>& out, const std::vector<Match>& rest) const {
    const char32_t cp = chars_[i].cp;
    if (cp != U'お' && cp != U'ご' && cp != U'御') return;
    if (i + 1 >= end_ || !isKanji(chars_[i + 1].cp)) return;
    for (const Match& m : rest) {
      if (m.ids.empty()) continue;
      const auto& e = entry(m.ids[0]);
      if (m.base.empty() && !hasPartOfSpeech(e, isNounLike)) continue;
      Match honorific = m;
      honorific.length = m.length + 1;
      if (honorific.base.empty()) honorific.base = std::string(e.k.empty() ? e.r[0] : e.k[0]);
      honorific.inflection.push_back("敬语前缀");
      honorific.cost = m.cost + HONORIFIC_COST;
      out.push_back(std::move(honorific));
    }
  }

  // The length of the run of characters `belongs` accepts that starts at `i`, when `i`
  // begins it and it is at least two long; else 0.
  template <typename Belongs>
  std::size_t wholeRunAt(std::size_t i, Belongs belongs) const {
    if (!belongs(chars_[i].cp) || (i > begin_ && belongs(chars_[i - 1].cp))) return 0;
    std::size_t j = i;
    while (j < end_ && belongs(chars_[j].cp)) ++j;
    return j - i >= 2 ? j - i : 0;
  }

  static Match wordless(std::size_t length, double cost) {
    Match m;
    m.length = length;
    m.cost = cost;
    return m;
  }

  void addNumeralRun(std::size_t i, std::vector<Match>& out) const {
    if (const std::size_t n = wholeRunAt(i, isKanjiNumeral)) out.push_back(wordless(n, NUMERAL_RUN_COST));
  }

  // One unknown character with the small kana it carries, and an unknown katakana run whole.
  void addUnknown(std::size_t i, std::vector<Match>& out) const {
    std::size_t j = i + 1;
    while (j < end_ && (chars_[j].beginsNoWord || isSokuon(chars_[j - 1].cp))) ++j;
    out.push_back(wordless(j - i, UNKNOWN_COST));
    if (const std::size_t n = wholeRunAt(i, isKatakana)) {
      out.push_back(wordless(n, UNKNOWN_KATAKANA_BASE + UNKNOWN_KATAKANA_PER_CHAR * static_cast<double>(n)));
    }
  }

  // No word begins with a small kana or ー, and っ binds to the kana after it.
  double boundaryCost(std::size_t at) const {
    if (at >= end_ || at == begin_) return 0;
    if (chars_[at].beginsNoWord || (isSokuon(chars_[at - 1].cp) && isKana(chars_[at].cp))) return BROKEN_BOUNDARY_COST;
    return 0;
  }

  // A set phrase ending in a particle, inside a sentence, whose head is a word itself.
  double phraseCost(const Match& m, std::size_t next) const {
    if (m.ids.empty() || !m.base.empty() || m.length < 2) return 0;
    const std::size_t lastChar = next - 1;
    if (!isTrailingParticle(chars_[lastChar].cp) || !isSetPhrase(entry(m.ids[0]))) return 0;
    const bool interjection = hasPartOfSpeech(entry(m.ids[0]), [](std::string_view p) { return p == "int"; });
    if (interjection && next >= end_) return 0;  // こんにちは。 stands alone
    const std::string head = foldedText(next - m.length, lastChar);
    if (exactIds(index_.form, head).empty() && exactIds(index_.reading, head).empty()) return 0;
    return SPLIT_PHRASE_COST;
  }

  const std::array<std::span<const EntryIndex>, 2>& exactBoth(std::string_view form) const {
    auto [found, added] = scratch_.exact.try_emplace(form);
    if (added) found->second = {exactIds(index_.form, form), exactIds(index_.reading, form)};
    return found->second;
  }

  // The same ending recurs across a text (ました, ている): each is deinflected once.
  const std::vector<ChainedForm>& chained(std::string_view surface, std::size_t changedWithin) const {
    scratch_.probe.assign(surface);
    scratch_.probe += '\0';  // never in Japanese text
    scratch_.probe.append(reinterpret_cast<const char*>(&changedWithin), sizeof changedWithin);
    auto found = scratch_.chained.find(scratch_.probe);
    if (found == scratch_.chained.end()) {
      found = scratch_.chained.emplace(scratch_.probe, deinflectChained(surface, changedWithin)).first;
    }
    return found->second;
  }

  const DictionaryStore& store_;
  const SearchIndex& index_;
  const std::vector<Char>& chars_;
  std::size_t begin_, end_;
  Scratch& scratch_;
};

}  // namespace

std::vector<SegmentToken> segment(const DictionaryStore& store, const SearchIndex& index, std::string_view text) {
  std::vector<Char> chars;
  std::uint32_t utf16 = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    std::string folded = fold(cp);
    std::size_t first = 0;
    const char32_t key = folded.empty() ? cp : nextCodePoint(folded, first);
    chars.push_back({cp, std::move(folded), key, utf16, start, beginsNoWord(cp)});
    utf16 += cp > 0xFFFF ? 2 : 1;
  }
  const auto byteAt = [&](std::size_t n) { return n < chars.size() ? chars[n].byte : text.size(); };
  const auto utf16At = [&](std::size_t n) { return n < chars.size() ? chars[n].utf16 : utf16; };

  std::vector<SegmentToken> tokens;
  const auto emit = [&](std::size_t from, std::size_t to, Match* match) {
    SegmentToken token;
    token.begin = utf16At(from);
    token.end = utf16At(to);
    token.text = std::string(text.substr(byteAt(from), byteAt(to) - byteAt(from)));
    if (match != nullptr && !match->ids.empty()) {
      token.idx = match->ids[0];
      for (std::size_t n = 1; n < match->ids.size() && token.alternatives.size() < SEGMENT_ALTERNATIVES; ++n) {
        token.alternatives.push_back(match->ids[n]);
      }
      token.base = std::move(match->base);
      token.inflection = std::move(match->inflection);
    }
    tokens.push_back(std::move(token));
  };
  // The character as a plain ASCII one when it folds to one (full-width digits and letters).
  const auto ascii = [&](std::size_t n) {
    const std::string& f = chars[n].folded;
    return f.size() == 1 ? static_cast<char32_t>(static_cast<unsigned char>(f[0])) : chars[n].cp;
  };

  Scratch scratch;
  scratch.chained.reserve(chars.size());
  std::size_t i = 0;
  while (i < chars.size()) {
    // Runs of white space, Latin letters or digits pass through whole.
    const auto passRun = [&](auto&& inRun) {
      std::size_t j = i + 1;
      while (j < chars.size() && inRun(ascii(j))) ++j;
      emit(i, j, nullptr);
      i = j;
    };
    const char32_t cp = chars[i].cp;
    if (isWhiteSpace(cp)) {
      passRun([](char32_t c) { return isWhiteSpace(c); });
    } else if (isAsciiLetter(ascii(i))) {
      passRun([](char32_t c) { return isAsciiLetter(c); });
    } else if (isAsciiDigit(ascii(i))) {
      passRun([](char32_t c) { return isAsciiDigit(c) || c == '.' || c == ','; });
    } else if (!isJapanese(cp)) {
      emit(i, i + 1, nullptr);
      ++i;
    } else {
      std::size_t end = i;
      while (end < chars.size() && isJapanese(chars[end].cp)) ++end;
      for (Match& m : RunSegmenter(store, index, chars, i, end, scratch).split()) {
        emit(i, i + m.length, &m);
        i += m.length;
      }
    }
  }
  return tokens;
}

}  // namespace veltori
