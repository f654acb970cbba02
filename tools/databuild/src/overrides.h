// Edited Chinese glosses: a table that replaces the pivot's glosses of a
// sense where they are wrong or missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words.h"

namespace databuild {

struct GlossOverride {
  std::int64_t id = 0;
  std::string written;  // one of the entry's written forms, empty for kana-only words
  std::string reading;  // one of the entry's readings
  int sense = 1;        // 1 for the first sense
  std::vector<std::string> glosses;
  int line = 0;  // in the table, for messages
};

// Tab-separated lines "id, written form, reading, sense number, glosses
// separated by |"; blank lines and lines starting with '#' are skipped. Throws
// std::runtime_error naming the line for a malformed row or a repeated sense.
std::vector<GlossOverride> parseGlossOverrides(std::string_view text);

struct OverrideStats {
  int firstSenses = 0;
  int firstSensesFilled = 0;  // first senses that had no Chinese before
  int laterSenses = 0;
  int laterSensesFilled = 0;
};

// Replaces the Chinese of each listed sense. A row whose id is not in the
// file, whose forms no longer match the entry or whose sense it lacks is an
// error: the table was written against different data and needs another look.
OverrideStats applyGlossOverrides(std::vector<Entry>& entries, const std::vector<GlossOverride>& rows);

}  // namespace databuild
