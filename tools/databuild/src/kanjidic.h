// KANJIDIC2 XML to the kanji file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "veltori/records.h"

namespace databuild {

struct KanjidicResult {
  std::vector<veltori::KanjiRecord> records;  // file order
  std::string date;                           // date_of_creation, YYYY-MM-DD
  int skipped = 0;                            // characters without on, kun or meaning
};

// Keeps characters with at least one on reading, kun reading or English
// meaning; kun readings lose their okurigana dot and affix hyphens, on
// readings their hyphens. Ranked
// records come first by rank, the rest keep source order.
KanjidicResult parseKanjidic(std::string_view xml);

std::string kanjiFileJson(const std::vector<veltori::KanjiRecord>& records,
                          std::string_view src, std::string_view updated);

// Replaces the five predefined XML entities and numeric character references.
std::string decodeXmlText(std::string_view text);

}  // namespace databuild
