#include "veltori/segment.h"

#include <algorithm>

#include "veltori/deinflect.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

struct Char {
  char32_t cp;          // as written
  std::string folded;   // as looked up: half-width to full, katakana to hiragana
  std::uint32_t utf16;  // offset of the character in UTF-16 code units
  std::size_t byte;     // offset in the input
};

bool isKana(char32_t cp) { return (cp >= 0x3041 && cp <= 0x309F) || (cp >= 0x30A1 && cp <= 0x30FF); }
bool isHiragana(char32_t cp) { return cp >= 0x3041 && cp <= 0x309F; }
bool isJapanese(char32_t cp) {
  return isKana(cp) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || cp == 0x3005 ||
         cp == 0x30FC || (cp >= 0xFF66 && cp <= 0xFF9F) || (cp >= 0x20000 && cp <= 0x2FFFF);
}
bool isAsciiLetter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }
bool isAsciiDigit(char32_t cp) { return cp >= '0' && cp <= '9'; }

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

bool isPrefixOfSomeKey(const KeyTable& table, std::string_view key) {
  const std::size_t l = lowerBound(table.keys, key);
  return l < table.keys.size() && std::string_view(table.keys[l]).starts_with(key);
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

// Entries best first: more common, then earlier in the file.
void rank(std::vector<EntryIndex>& ids, const DictionaryStore& store) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::stable_sort(ids.begin(), ids.end(),
                   [&](EntryIndex a, EntryIndex b) { return store.entries[static_cast<std::size_t>(a)].w > store.entries[static_cast<std::size_t>(b)].w; });
}

struct Match {
  std::size_t length = 0;  // characters
  std::vector<EntryIndex> ids;
  std::vector<EntryIndex> also;  // deinflected entries of the same text, after `ids`
  std::string base;
  std::vector<std::string> inflection;
};

constexpr std::size_t INFLECTION_REACH = 10;  // kana an ending may add after a known stem

}  // namespace

std::vector<SegmentToken> segment(const DictionaryStore& store, const SearchIndex& index, std::string_view text) {
  std::vector<Char> chars;
  std::uint32_t utf16 = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    chars.push_back({cp, fold(cp), utf16, start});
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

  // Every match starting at character `from`: each length with an exact match, then the
  // longest deinflected one when it is longer than all of those.
  const auto candidatesAt = [&](std::size_t from) {
    std::vector<Match> out;
    if (from >= chars.size() || !isJapanese(chars[from].cp)) return out;
    const std::size_t i = from;
    std::size_t reach = i;  // end of the run of Japanese characters, at most SEGMENT_MAX_WORD long
    while (reach < chars.size() && reach - i < SEGMENT_MAX_WORD && isJapanese(chars[reach].cp)) ++reach;

    // Exact matches, extending while some key still begins with the text.
    Match exact;
    std::size_t stem = 0;  // longest length that begins some key
    std::string key;
    for (std::size_t j = i; j < reach; ++j) {
      key += chars[j].folded;
      if (!isPrefixOfSomeKey(index.form, key) && !isPrefixOfSomeKey(index.reading, key)) break;
      stem = j + 1 - i;
      const auto forms = exactIds(index.form, key);
      const auto readings = exactIds(index.reading, key);
      if (!forms.empty() || !readings.empty()) {
        exact.length = stem;
        exact.ids.assign(forms.begin(), forms.end());
        exact.ids.insert(exact.ids.end(), readings.begin(), readings.end());
        out.push_back(exact);
      }
    }

    // Deinflected matches: a known stem followed by kana, longest first.
    Match inflected;
    if (stem > 0) {
      std::size_t last = i + stem;
      while (last < reach && last - (i + stem) < INFLECTION_REACH && isHiragana(chars[last].folded.empty() ? 0 : decodeUtf8(chars[last].folded)[0])) ++last;
      for (std::size_t end = last; end >= i + std::max<std::size_t>(exact.length, 2) && inflected.length == 0; --end) {
        std::string surface;
        for (std::size_t j = i; j < end; ++j) surface += chars[j].folded;
        for (const auto& form : deinflectChained(surface)) {
          // Particles and the copula after a noun stay tokens of their own (駅 | で).
          if (form.wordClass == CLASS_NOUN) continue;
          std::vector<EntryIndex> ids;
          for (auto set : {exactIds(index.form, form.form), exactIds(index.reading, form.form)}) {
            for (EntryIndex idx : set) {
              if (entryHasClass(store.entries[static_cast<std::size_t>(idx)], form.wordClass)) ids.push_back(idx);
            }
          }
          if (ids.empty()) continue;
          inflected.length = end - i;
          inflected.ids = std::move(ids);
          inflected.base = form.form;
          inflected.inflection = form.labels;
          break;
        }
      }
    }

    if (inflected.length > exact.length) {
      out.push_back(std::move(inflected));
    } else if (inflected.length == exact.length && !out.empty()) {
      // The same text read both ways (した: 下, and the past of する): the exact word
      // first, the deinflected ones among the alternatives.
      out.back().also = std::move(inflected.ids);
    }
    return out;
  };
  const auto longestAt = [&](std::size_t from) {
    std::size_t longest = 0;
    for (const auto& m : candidatesAt(from)) longest = std::max(longest, m.length);
    return longest;
  };

  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t cp = chars[i].cp;
    const char32_t ascii = fold(cp).size() == 1 ? static_cast<unsigned char>(fold(cp)[0]) : cp;
    // Runs of white space, Latin letters or digits pass through whole.
    const auto run = [&](auto&& inRun) {
      std::size_t j = i + 1;
      while (j < chars.size()) {
        const std::string& f = chars[j].folded;
        const char32_t c = f.size() == 1 ? static_cast<unsigned char>(f[0]) : chars[j].cp;
        if (!inRun(c)) break;
        ++j;
      }
      emit(i, j, nullptr);
      i = j;
    };
    if (isWhiteSpace(cp)) {
      run([](char32_t c) { return isWhiteSpace(c); });
      continue;
    }
    if (isAsciiLetter(ascii)) {
      run([](char32_t c) { return isAsciiLetter(c); });
      continue;
    }
    if (isAsciiDigit(ascii)) {
      run([](char32_t c) { return isAsciiDigit(c) || c == '.' || c == ','; });
      continue;
    }
    if (!isJapanese(cp)) {
      emit(i, i + 1, nullptr);
      ++i;
      continue;
    }

    std::vector<Match> matches = candidatesAt(i);
    // The longest match, unless a shorter one lets the next word run further in all
    // (は | とても rather than はと | て): one word of look-ahead.
    Match* best = nullptr;
    std::size_t bestReach = 0;
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
      const std::size_t reach = it->length + (matches.size() > 1 ? longestAt(i + it->length) : 0);
      if (best == nullptr || reach > bestReach) {
        best = &*it;
        bestReach = reach;
      }
    }
    if (best == nullptr) {
      emit(i, i + 1, nullptr);
      ++i;
      continue;
    }
    rank(best->ids, store);
    rank(best->also, store);
    for (EntryIndex idx : best->also) {
      if (std::find(best->ids.begin(), best->ids.end(), idx) == best->ids.end()) best->ids.push_back(idx);
    }
    const std::size_t length = best->length;
    emit(i, i + length, best);
    i += length;
  }
  return tokens;
}

std::vector<SegmentToken> segment(std::string_view text) {
  const auto dictionary = currentDictionary();
  if (!dictionary) return {};
  return segment(dictionary->store, dictionary->index, text);
}

}  // namespace veltori
