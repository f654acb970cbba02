// UTF-8 helpers: decoding with replacement, code point iteration, encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veltori {

inline constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

// Decodes bytes the way a browser's TextDecoder("utf-8") does: each maximal
// malformed subsequence becomes U+FFFD and, unless told otherwise, a leading
// byte-order mark is dropped.
std::string sanitizeUtf8(std::string_view bytes, bool dropBom = true);

// Same, but rewrites `text` in place and only allocates when it must change.
void sanitizeUtf8InPlace(std::string& text);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view bytes);

// Decodes one code point of well-formed UTF-8 at `pos`, advancing `pos`.
// Malformed input yields U+FFFD and advances by one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(std::u32string_view text);
std::u32string decodeUtf8(std::string_view text);

std::size_t codePointCount(std::string_view text);

}  // namespace veltori
