#include "veltori/study.h"

#include "veltori/text.h"

namespace veltori {
namespace {

template <typename Items>
std::string join(const Items& items, std::string_view separator, std::size_t limit = SIZE_MAX) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string wordOf(const DictionaryEntry& entry) {
  if (!entry.k.empty()) return std::string(entry.k.front());
  if (!entry.r.empty()) return std::string(entry.r.front());
  return {};
}

std::string romajiOf(std::string_view reading) { return toRomaji(toHiragana(reading)); }

constexpr std::string_view MIDDLE_DOT_SEPARATOR = " \u00B7 ";
constexpr std::string_view FULLWIDTH_SEMICOLON = "\uFF1B";

}  // namespace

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
  const std::string chinese = join(senseTexts, FULLWIDTH_SEMICOLON, 3);
  const std::string english = entry.s.empty() ? std::string() : join(entry.s.front().e, "; ", 2);
  std::optional<ExampleSentence> ex;
  if (!entry.x.empty()) ex = entry.x.front();

  if (direction == ReviewDirection::jc) {
    return {word, {readingLine, chinese.empty() ? english : chinese, english, ex}};
  }
  return {chinese.empty() ? english : chinese, {word + "\uFF08" + readingLine + "\uFF09", english, "", ex}};
}

std::string csvQuote(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string buildAnkiCsv(const std::vector<const DictionaryEntry*>& entries) {
  std::string out = "\uFEFF" "表記,読み,罗马字,意味,例句";
  for (const DictionaryEntry* entry : entries) {
    std::string meanings;
    for (std::size_t i = 0; i < entry->s.size(); ++i) {
      const Sense& sense = entry->s[i];
      std::string glosses = join(sense.c, FULLWIDTH_SEMICOLON);
      if (glosses.empty()) glosses = join(sense.e, "; ");
      if (i > 0) meanings += " / ";
      meanings += std::to_string(i + 1) + ". " + glosses;
    }
    const std::string example =
        entry->x.empty() ? std::string()
                         : std::string(entry->x.front().j) + "\u3000" + std::string(entry->x.front().z);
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
