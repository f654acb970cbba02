/*
 * Checks, repairs and converts UTF-8 text. isValidUtf8 is the fast check: it skips ASCII eight
 * bytes at a time and rejects any bad lead byte, overlong form, surrogate or value above U+10FFFF.
 * sanitizeUtf8 returns valid input unchanged. Otherwise it decodes with decodeStep, which turns
 * each maximal malformed subsequence into one U+FFFD, and re-encodes with appendUtf8.
 * nextCodePoint and decodeUtf8 use the same decoder, so they agree with the repair on where each
 * code point ends.
 */
#include "veltori/utf8.h"

#include <cstring>

namespace veltori {
namespace {

// One step of the WHATWG UTF-8 decoder. Returns the number of bytes consumed
// and writes the code point, or U+FFFD for a maximal malformed subsequence.
std::size_t decodeStep(std::string_view s, std::size_t pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need = 0;
  // The bounds apply only to the first continuation byte and are reset after it. E0 needs A0..BF
  // to exclude overlong forms, ED caps at 9F to exclude surrogates, F0 needs 90 or more, and F4
  // caps at 8F to stay at or below U+10FFFF.
  unsigned char lower = 0x80, upper = 0xBF;
  char32_t value = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
    need = 2;
    value = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
    need = 3;
    value = b0 & 0x07;
  } else {
    // Bytes 80..C1 and F5..FF cannot start a sequence, so each one becomes its own U+FFFD.
    cp = REPLACEMENT_CHAR;
    return 1;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= s.size()) {
      cp = REPLACEMENT_CHAR;
      // A sequence cut off by the end of input becomes one U+FFFD covering all its bytes; a
      // trailing E3 81 returns 2.
      return i - pos;
    }
    const unsigned char b = byte(i);
    // For E3 41 this returns 1, so 41 is decoded on the next step as 'A' rather than being
    // swallowed.
    if (b < lower || b > upper) {
      cp = REPLACEMENT_CHAR;
      return i - pos;  // the offending byte starts the next sequence
    }
    lower = 0x80;
    upper = 0xBF;
    // E3 81 82 gives value 3, then (3<<6)|1 = 0xC1, then (0xC1<<6)|2 = 0x3042.
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  return need + 1;
}

bool hasBom(std::string_view s) {
  return s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
         static_cast<unsigned char>(s[2]) == 0xBF;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      // ASCII runs eight bytes at a time.
      while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // The mask tests the high bit of all eight bytes at once. memcpy avoids an unaligned load,
        // and on a hit the byte loop below finds the exact position.
        if (word & 0x8080808080808080ull) break;
        p += 8;
      }
      while (p < end && *p < 0x80) ++p;
      continue;
    }
    const unsigned char b0 = *p;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      // (b & 0xC0) == 0x80 is the test for a continuation byte 10xxxxxx.
      if (end - p < 2 || (p[1] & 0xC0) != 0x80) return false;
      p += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
      if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] > 0x9F)) return false;  // overlong, surrogate
      p += 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (end - p < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return false;
      if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] > 0x8F)) return false;  // overlong, above U+10FFFF
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::string sanitizeUtf8(std::string_view bytes, bool dropBom) {
  if (dropBom && hasBom(bytes)) bytes.remove_prefix(3);
  // Valid input is copied as is, which avoids a decode and re-encode.
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // Each bad byte can grow into three output bytes, so the reserve is only a starting size.
  out.reserve(bytes.size() + 16);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp;
    pos += decodeStep(bytes, pos, cp);
    appendUtf8(out, cp);
  }
  return out;
}

void sanitizeUtf8InPlace(std::string& text) {
  // This drops the BOM whatever the caller wants, so the call below gets text that no longer
  // starts with one.
  if (hasBom(text)) text.erase(0, 3);
  if (isValidUtf8(text)) return;
  text = sanitizeUtf8(text);
}

char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
  char32_t cp;
  // pos must be below text.size(), because decodeStep reads s[pos] without a bounds check. On
  // return, pos points at the next sequence.
  pos += decodeStep(text, pos, cp);
  return cp;
}

// The encoding width is chosen from the value alone: U+3042 is below 0x10000 and gives E3 81 82.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  // Three bytes per code point covers the BMP; code points above it make the string grow past the
  // reserve.
  out.reserve(text.size() * 3);
  for (char32_t cp : text) appendUtf8(out, cp);
  return out;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  // Every code point uses at least one byte, so the byte count bounds the result.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(nextCodePoint(text, pos));
  return out;
}

std::size_t codePointCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // This counts every byte that is not 10xxxxxx: for E3 81 82 61 the count is 2. On malformed
    // input it can differ from the length decodeUtf8 returns.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace veltori
