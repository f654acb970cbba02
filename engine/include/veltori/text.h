// Pure text functions shared by indexing, search, deinflection and the views:
// white space, lower case, kana folding, romanisation and kana rows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace veltori {

// An ideograph (kanji or hanzi): the CJK unified blocks and their extensions, the
// compatibility block and 〇. One rule for the engine, the data build and its checks.
bool isKanji(char32_t cp);
bool hasKanji(std::string_view text);
bool allKanji(std::string_view text);  // false for the empty text

// The white-space set used wherever text is trimmed or stripped.
bool isWhiteSpace(char32_t cp);
std::string trimWhiteSpace(std::string_view text);
std::string removeWhiteSpace(std::string_view text);

// Unicode default lower-case mapping (full mappings and final sigma), locale independent.
std::string toLowerCase(std::string_view text);
void appendLowerCase(std::string& out, std::string_view text);  // the same, appended to `out`

std::string toHiragana(std::string_view text);
std::string toHalfWidth(std::string_view text);
std::string toRomaji(std::string_view hiragana);
std::string foldLongVowels(std::string_view romaji);

// Half-width katakana (ﾀﾍﾞﾙ) to full-width katakana (タベル), voiced marks joined.
std::string foldHalfWidthKana(std::string_view text);

// Romaji as people type it (Hepburn, Kunrei or Nihon-shiki; macrons, "-" for the long
// vowel mark, m before b, p and m) to hiragana; none when some letters spell no kana.
std::optional<std::string> romajiToHiragana(std::string_view latin);

enum class KanaRow { a = 0, i = 1, u = 2, e = 3, o = 4 };
inline constexpr int KANA_COLUMNS = 11;
extern const std::array<std::u32string_view, 5> KANA_ROWS;

// The kana in the same column of `row` as the first row (a, i, u, e, o order)
// containing `kana` as a substring; none when no row contains it.
std::optional<std::string> shiftKanaRow(std::string_view kana, KanaRow row);
bool inKanaRow(std::string_view kana, KanaRow row);
// The same for one character: deinflection and conjugation shift a verb's last kana.
std::optional<char32_t> shiftKanaRow(char32_t kana, KanaRow row);
bool inKanaRow(char32_t kana, KanaRow row);
std::string lastChar(std::string_view text);

}  // namespace veltori
