// Edited Chinese glosses: a table that replaces the pivot's glosses of an
// entry's first sense where they are wrong or missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words.h"

namespace databuild {

struct GlossOverride {
  std::int64_t id = 0;
  std::string written;  // the entry's first written form, empty for kana-only words
  std::string reading;  // the entry's first reading
  std::vector<std::string> glosses;
  int line = 0;         // in the table, for messages
};

// Tab-separated lines "id, written form, reading, glosses separated by |";
// blank lines and lines starting with '#' are skipped. Throws
// std::runtime_error naming the line for a malformed row or a repeated id.
std::vector<GlossOverride> parseGlossOverrides(std::string_view text);

struct OverrideStats {
  int applied = 0;
  int filledEmpty = 0;  // first senses that had no Chinese before
};

// Replaces the first sense's Chinese of each listed entry. A row whose id is
// not in the file, or whose forms no longer match the entry, is an error:
// the table was written against different data and needs another look.
OverrideStats applyGlossOverrides(std::vector<Entry>& entries, const std::vector<GlossOverride>& rows);

}  // namespace databuild
