/*
 * Maps a code point to its kanji variants by binary search over KANJI_VARIANTS, which must be
 * sorted by source.
 */
#include "veltori/kanji_variants.h"

#include <algorithm>
#include <iterator>

namespace veltori {
namespace {

struct KanjiVariant {
  char32_t source;
  const char8_t* kanji;
};

#include "kanji_variants.inc"

}  // namespace

std::string_view kanjiVariants(char32_t cp) {
  const auto at = std::lower_bound(std::begin(KANJI_VARIANTS), std::end(KANJI_VARIANTS), cp,
                                   [](const KanjiVariant& v, char32_t c) { return v.source < c; });
  // Code points that are absent yield an empty view, not an error.
  if (at == std::end(KANJI_VARIANTS) || at->source != cp) return {};
  return std::string_view(reinterpret_cast<const char*>(at->kanji));
}

}  // namespace veltori
