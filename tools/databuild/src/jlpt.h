// The JLPT vocabulary lists (jmdict_seq,kana,kanji,waller_definition).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

struct JlptRow {
  std::int64_t seq = 0;  // 0 where the list gives none
  std::string kana, kanji, english;
  int level = 0;  // 5 for N5 ... 1 for N1
};

std::vector<JlptRow> parseJlptCsv(std::string_view text, int level);

// Splits one CSV record (RFC 4180 quoting, no line breaks inside fields).
std::vector<std::string> splitCsvLine(std::string_view line);

}  // namespace databuild
