// KANJIDIC2 XML to the kanji file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

// One record of the kanji file.
struct KanjiRec {
  std::string c;
  std::vector<std::string> on, kun, m;
  int s = 0;
  int rad = 0;
  std::optional<int> g, j, f;
  // Chinese: the simplified counterpart, its pinyin, short meanings.
  std::string zh;
  std::vector<std::string> py, zm;
};

struct KanjidicResult {
  std::vector<KanjiRec> records;  // file order
  std::string date;               // date_of_creation, YYYY-MM-DD
  int skipped = 0;                // characters without on, kun or meaning
};

// Keeps characters with at least one on reading, kun reading or English
// meaning; kun readings lose their okurigana dot and affix hyphens, on
// readings their hyphens. Ranked
// records come first by rank, the rest keep source order.
KanjidicResult parseKanjidic(std::string_view xml);

std::string kanjiFileJson(const std::vector<KanjiRec>& records, std::string_view src, std::string_view updated);

// Replaces the five predefined XML entities and numeric character references.
std::string decodeXmlText(std::string_view text);

}  // namespace databuild
