/*
 * Lower-cases UTF-8 text and appends the result to a caller's string. Input that is all ASCII is
 * copied and its A–Z bytes are shifted by 32. Other input is decoded to code points, and each one
 * is mapped through a binary search of LOWER_PAIRS. A capital sigma becomes the final or the
 * ordinary sigma, depending on the cased and case-ignorable ranges around it.
 */
#include <algorithm>
#include <cstdint>

#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

struct LowerPair {
  char32_t from, to;
};
struct CodeRange {
  char32_t first, last;
};

#include "case_tables.inc"

// upper_bound finds the first range that starts after cp, so cp is inside only if the range before
// it ends at or after cp; the ranges must be sorted and disjoint. With {10,20},{30,40}, cp 25
// checks 25 <= 20 and fails.
template <std::size_t N>
bool inRanges(const CodeRange (&ranges)[N], char32_t cp) {
  const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                    [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != std::begin(ranges) && cp <= (it - 1)->last;
}

// LOWER_PAIRS must be sorted by from; code points with no pair come back unchanged.
char32_t simpleLower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  const auto* it = std::lower_bound(std::begin(LOWER_PAIRS), std::end(LOWER_PAIRS), cp,
                                    [](const LowerPair& p, char32_t c) { return p.from < c; });
  return (it != std::end(LOWER_PAIRS) && it->from == cp) ? it->to : cp;
}

bool isCased(char32_t cp) { return inRanges(CASED_RANGES, cp); }
bool isCaseIgnorable(char32_t cp) { return inRanges(CASE_IGNORABLE_RANGES, cp); }

// Final_Sigma: preceded by a cased letter and not followed by one, skipping
// case-ignorable characters on both sides.
bool isFinalSigma(const std::u32string& s, std::size_t at) {
  bool before = false;
  // i-- > 0 counts down from at-1 without wrapping; when at is 0 the loop never runs.
  for (std::size_t i = at; i-- > 0;) {
    if (isCaseIgnorable(s[i])) continue;
    before = isCased(s[i]);
    break;
  }
  if (!before) return false;
  for (std::size_t i = at + 1; i < s.size(); ++i) {
    if (isCaseIgnorable(s[i])) continue;
    return !isCased(s[i]);
  }
  return true;
}

}  // namespace

std::string toLowerCase(std::string_view text) {
  std::string out;
  appendLowerCase(out, text);
  return out;
}

void appendLowerCase(std::string& out, std::string_view text) {
  // ASCII fast path: most queries and English glosses never leave it.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const std::size_t start = out.size();
    out += text;
    for (std::size_t n = start; n < out.size(); ++n) {
      if (out[n] >= 'A' && out[n] <= 'Z') out[n] = static_cast<char>(out[n] + 32);
    }
    return;
  }
  const std::u32string cps = decodeUtf8(text);
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    if (cp == 0x0130) {  // the one unconditional multi-character mapping
      out += "i\xCC\x87";
    } else if (cp == 0x03A3) {
      appendUtf8(out, isFinalSigma(cps, i) ? 0x03C2 : 0x03C3);
    } else {
      appendUtf8(out, simpleLower(cp));
    }
  }
}

}  // namespace veltori
