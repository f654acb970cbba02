/*
 * Turns DictionaryEntry records into study text: a headword picked from entry.k or entry.r, a
 * one-line gloss, both faces of a review card, and a CSV for Anki import. Gloss text prefers
 * sense.c joined by a full-width semicolon and falls back to sense.e. Readings are romanized by
 * converting to hiragana first, because toRomaji maps only hiragana.
 */
#include "veltori/study.h"

#include "veltori/text.h"

namespace veltori {
namespace {

// Puts the separator only between items and stops after limit items, so {a, b, c} with limit 2 and
// separator ", " gives "a, b".
template <typename Items>
std::string join(const Items& items, std::string_view separator, std::size_t limit = SIZE_MAX) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// Only the first sense's m tags are checked for "uk"; an entry with no senses is never treated as
// kana-first.
bool usuallyKana(const DictionaryEntry& entry) {
  if (entry.s.empty()) return false;
  for (std::string_view tag : entry.s.front().m) {
    if (tag == "uk") return true;
  }
  return false;
}

std::string wordOf(const DictionaryEntry& entry) { return headwordOf(entry).word; }

std::string romajiOf(std::string_view reading) { return toRomaji(toHiragana(reading)); }

constexpr std::string_view MIDDLE_DOT_SEPARATOR = " \u00B7 ";
constexpr std::string_view FULLWIDTH_SEMICOLON = "\uFF1B";

}  // namespace

// When sense.c joins to nothing, the e items are used instead, separated by "; ".
std::string senseGloss(const Sense& sense) {
  std::string zh = join(sense.c, FULLWIDTH_SEMICOLON);
  return zh.empty() ? join(sense.e, "; ") : zh;
}

std::string glossLine(const DictionaryEntry& entry) {
  for (const auto& sense : entry.s) {
    std::string line = senseGloss(sense);
    if (!line.empty()) return line;
  }
  return {};
}

Headword headwordOf(const DictionaryEntry& entry, std::string_view query) {
  Headword out;
  const std::string typed = trimWhiteSpace(query);
  // entry.k.size() stands for "no match"; a blank query skips the search.
  std::size_t chosen = entry.k.size();
  for (std::size_t n = 0; n < entry.k.size() && !typed.empty(); ++n) {
    if (entry.k[n] == typed) {
      chosen = n;
      break;
    }
  }
  if (chosen == entry.k.size()) {
    // Without a match, the reading wins when there is no k spelling or the first sense carries
    // "uk"; otherwise the first k spelling is used.
    if (!entry.r.empty() && (entry.k.empty() || usuallyKana(entry))) {
      out.word = std::string(entry.r.front());
    } else if (!entry.k.empty()) {
      chosen = 0;
    }
  }
  if (chosen < entry.k.size()) out.word = std::string(entry.k[chosen]);
  // When the word came from r, chosen is still k.size(), so every k spelling lands in others; k =
  // {A, B} with query B gives word B and others {A}.
  for (std::size_t n = 0; n < entry.k.size(); ++n) {
    if (n != chosen) out.others.emplace_back(entry.k[n]);
  }
  return out;
}

CardFaces cardFaces(const DictionaryEntry& entry, ReviewDirection direction) {
  const std::string word = wordOf(entry);
  const std::string readingLine =
      entry.r.empty() ? std::string()
                      : std::string(entry.r.front()) + std::string(MIDDLE_DOT_SEPARATOR) + romajiOf(entry.r.front());

  std::vector<std::string> senseTexts;
  for (const auto& sense : entry.s) {
    std::string text = join(sense.c, FULLWIDTH_SEMICOLON);
    if (!text.empty()) senseTexts.push_back(std::move(text));
  }
  // Up to three non-empty sense.c texts are kept, while english takes at most two e items, and
  // only from the first sense.
  const std::string chinese = join(senseTexts, FULLWIDTH_SEMICOLON, 3);
  const std::string english = entry.s.empty() ? std::string() : join(entry.s.front().e, "; ", 2);
  std::optional<ExampleSentence> ex;
  if (!entry.x.empty()) ex = entry.x.front();

  // ReviewDirection::jc fronts the word; the other direction fronts the gloss and shows
  // word（reading · romaji） on the back with an empty third field.
  if (direction == ReviewDirection::jc) {
    return {word, {readingLine, chinese.empty() ? english : chinese, english, ex}};
  }
  return {chinese.empty() ? english : chinese, {word + "\uFF08" + readingLine + "\uFF09", english, "", ex}};
}

std::string csvQuote(std::string_view value) {
  // Doubling each inner quote keeps it literal, so a"b becomes "a""b", and commas or line breaks
  // stay inside one field.
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string buildAnkiCsv(const std::vector<const DictionaryEntry*>& entries) {
  // The byte order mark lets importers detect UTF-8, and rows end with CRLF. Each pointer is
  // dereferenced, so none may be null.
  std::string out =
      "\uFEFF"
      "表记,读音,罗马字,释义,例句";
  for (const DictionaryEntry* entry : entries) {
    std::string meanings;
    for (std::size_t i = 0; i < entry->s.size(); ++i) {
      const Sense& sense = entry->s[i];
      const std::string glosses = senseGloss(sense);
      if (i > 0) meanings += " / ";
      // Every sense is numbered even when its gloss is empty, giving text like "1. x / 2. y".
      meanings += std::to_string(i + 1) + ". " + glosses;
    }
    const std::string example =
        entry->x.empty() ? std::string() : std::string(entry->x.front().j) + "\u3000" + std::string(entry->x.front().z);
    out += "\r\n";
    out += csvQuote(wordOf(*entry)) + ",";
    out += csvQuote(join(entry->r, "\u30FB")) + ",";
    out += csvQuote(entry->r.empty() ? std::string() : romajiOf(entry->r.front())) + ",";
    out += csvQuote(meanings) + ",";
    out += csvQuote(example);
  }
  return out;
}

}  // namespace veltori
