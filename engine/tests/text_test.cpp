/*
 * Table-driven tests for the text helpers: romaji and kana conversion, width and case folding,
 * long-vowel folding, kana-row shifts, white-space handling and UTF-8 checking. expectEach runs
 * one string function over input and expected pairs and traces each input, so a failure names the
 * case. A second block at the end covers romaji-to-kana conversion and half-width kana folding.
 */
#include <gtest/gtest.h>

#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

// Only a plain function that takes a string_view and returns a string fits this pointer, so the
// helpers under test must have exactly that signature.
void expectEach(std::string (*fn)(std::string_view), std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(fn(c.input), c.expected);
  }
}

TEST(ToRomaji, SokuonLongVowelsAndDigraphs) {
  // っ doubles the next consonant: まっちゃ gives "maccha", not "matcha", and っっか doubles twice. It
  // yields nothing at the end or before a vowel, yet doubles ん and even a non-kana character, as
  // in っ日 giving 日日. ー repeats the previous vowel, and it yields nothing at the start or after ん
  // or っ.
  expectEach(toRomaji, {
                           {"らーめん", "raamen"},
                           {"こーひー", "koohii"},
                           {"がっこう", "gakkou"},
                           {"きって", "kitte"},
                           {"ざっし", "zasshi"},
                           {"まっちゃ", "maccha"},
                           {"ばっは", "bahha"},
                           {"っっか", "kkka"},
                           {"っん", "nn"},
                           {"きゃっ", "kya"},
                           {"っ", ""},
                           {"ーあ", "a"},
                           {"んー", "n"},
                           {"っあ", "a"},
                           {"っ日", "日日"},
                           {"っーか", "kka"},
                           {"とうきょう", "toukyou"},
                       });
}

TEST(ToRomaji, TablesAndPassThrough) {
  expectEach(toRomaji, {
                           {"きんえん", "kinen"},
                           {"ほんや", "honya"},
                           {"ゐゑを", "ieo"},
                           {"ぁぃぅぇぉゎ", "aiueowa"},
                           {"しぇ", "shie"},
                           {"じぇ", "jie"},
                           {"ゔぁいおりん", "vaiorin"},
                           {"ゔ", "vu"},
                           {"う゛ぁ", "vua"},
                           {"ぢゃ", "jiゃ"},
                           {"ゃ", "ゃ"},
                           {"日本", "日本"},
                           {"abc123", "abc123"},
                           {"カタカナ", "カタカナ"},
                           {"ぼーる・ぺん", "booru・pen"},
                       });
}

TEST(ToHiragana, FoldsOnlyTheKatakanaBlock) {
  // Only the katakana that have hiragana counterparts are folded, including the small ヵ and ヶ. ヷ
  // to ヺ, the middle dot, the iteration marks and half-width katakana stay as they are.
  expectEach(toHiragana, {
                             {"ヴァイオリン", "ゔぁいおりん"},
                             {"コーヒー", "こーひー"},
                             {"ヶ月", "ゖ月"},
                             {"ヵ", "ゕ"},
                             {"ァヶ", "ぁゖ"},
                             {"ヷヸヹヺ・ヽヾ", "ヷヸヹヺ・ヽヾ"},
                             {"ｶﾀｶﾅ", "ｶﾀｶﾅ"},
                             {"Ｙシャツ", "Ｙしゃつ"},
                         });
}

TEST(ToHalfWidth, FoldsFullWidthAsciiAndIdeographicSpace) {
  expectEach(toHalfWidth, {
                              {"Ｔａｂｅｒｕ", "Taberu"},
                              {"１２３！～", "123!~"},
                              {"a\u3000b", "a b"},
                              {"ｶﾀｶﾅ", "ｶﾀｶﾅ"},
                              {"\uFF5F", "\uFF5F"},
                          });
}

TEST(FoldLongVowels, CollapsesRunsOfOAndU) {
  // Only o and u runs fold: "ou", "oo" and "uu" each become one vowel. "aa" and "ee" stay, as does
  // "uo". In "ouo", "ou" folds to o and then "oo" to o. In "uuou", "uu" gives u and "ou" gives o,
  // so the result is "uo".
  expectEach(foldLongVowels, {
                                 {"okaasan", "okaasan"},
                                 {"kiree", "kiree"},
                                 {"ookii", "okii"},
                                 {"kuuki", "kuki"},
                                 {"uo", "uo"},
                                 {"toukyou", "tokyo"},
                                 {"tokyo", "tokyo"},
                                 {"ouo", "o"},
                                 {"uuou", "uo"},
                             });
}

TEST(KanaRows, ShiftAndMembership) {
  // A kana moves to the same consonant in another vowel row. For う in the o row the result is を,
  // and an empty input gives the bare vowel.
  EXPECT_EQ(shiftKanaRow("か", KanaRow::u), "く");
  EXPECT_EQ(shiftKanaRow("う", KanaRow::o), "を");
  EXPECT_EQ(shiftKanaRow("う", KanaRow::i), "い");
  EXPECT_EQ(shiftKanaRow("", KanaRow::e), "え");
  for (auto row : {KanaRow::a, KanaRow::i, KanaRow::u, KanaRow::e, KanaRow::o}) {
    // お and ふ give nullopt for every row, and the empty string counts as a member of every row.
    EXPECT_EQ(shiftKanaRow("お", row), std::nullopt);
    EXPECT_EQ(shiftKanaRow("ふ", row), std::nullopt);
    EXPECT_TRUE(inKanaRow("", row));
  }
  EXPECT_TRUE(inKanaRow("を", KanaRow::o));
  EXPECT_FALSE(inKanaRow("あ", KanaRow::a));
  EXPECT_EQ(lastChar("食べる"), "る");
  // lastChar returns the last whole UTF-8 character, including a four-byte one, and empty for
  // empty input.
  EXPECT_EQ(lastChar("𠮟"), "𠮟");
  EXPECT_EQ(lastChar(""), "");
}

TEST(LowerCase, UnicodeDefaultMapping) {
  // İ lowers to i followed by a combining dot above. A word-final Σ still becomes σ, not ς.
  // Full-width letters stay full width.
  expectEach(toLowerCase, {
                              {"TABERU", "taberu"},
                              {"Ōsaka", "ōsaka"},
                              {"ÀÉÎ", "àéî"},
                              {"İ", "i\u0307"},
                              {"ΟΔΟΣ", "οδος"},
                              {"ΣΑ", "σα"},
                              {"Σ", "σ"},
                              {"ＡＢＣ", "ａｂｃ"},
                              {"日本語", "日本語"},
                          });
}

TEST(WhiteSpace, TrimAndRemoveUseTheWholeSet) {
  // The trimmed set includes the ideographic space, the no-break space, U+FEFF and U+2028.
  EXPECT_EQ(trimWhiteSpace("\u3000\t taberu\u00A0\uFEFF\n"), "taberu");
  EXPECT_EQ(trimWhiteSpace("\u2028"), "");
  EXPECT_EQ(removeWhiteSpace("た べ\u2003る\u202F"), "たべる");
  // Removal reaches inside the word, for U+2003 and for U+202F at the end, but keeps the
  // zero-width space.
  EXPECT_EQ(removeWhiteSpace("a\u200Bb"), "a\u200Bb");  // zero-width space is not white space
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  // A leading byte order mark is dropped by default, and passing false keeps it.
  EXPECT_EQ(sanitizeUtf8("\xEF\xBB\xBF{}"), "{}");
  EXPECT_EQ(sanitizeUtf8("\xEF\xBB\xBF{}", false), "\xEF\xBB\xBF{}");
  EXPECT_EQ(sanitizeUtf8("a\xFFz"), "a\uFFFDz");
  // A truncated sequence becomes one U+FFFD. An encoded surrogate or an overlong form gives one
  // U+FFFD per byte.
  EXPECT_EQ(sanitizeUtf8("\xE3\x81"), "\uFFFD");                  // truncated sequence: one replacement
  EXPECT_EQ(sanitizeUtf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // surrogate: each byte
  EXPECT_EQ(sanitizeUtf8("\xC0\xAF"), "\uFFFD\uFFFD");            // overlong
  EXPECT_EQ(sanitizeUtf8("\xF0\x9F\x98"), "\uFFFD");
  EXPECT_EQ(sanitizeUtf8("\uFFFD ok"), "\uFFFD ok");
}

TEST(Utf8, Validation) {
  for (const char* valid : {"", "plain ascii text longer than eight", "食べる", "\u00E9", "𠮟る", "\uFFFD",
                            "\U0010FFFF", "\uD7FF", "\uE000"}) {
    EXPECT_TRUE(isValidUtf8(valid)) << valid;
  }
  // The invalid inputs are a lone continuation byte, a truncated final sequence, overlong two- and
  // three-byte forms, a surrogate, a code point past U+10FFFF, an F5 lead byte and a
  // non-continuation second byte.
  for (const char* invalid : {"\x80", "abcdefgh\xC3", "\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                              "\xF5\x80\x80\x80", "\xE3\x81", "\xE3\x81\x41", "\xFF"}) {
    EXPECT_FALSE(isValidUtf8(invalid)) << invalid;
  }
}

}  // namespace
}  // namespace veltori

namespace veltori {
namespace {

TEST(RomajiToHiragana, SpellingsPeopleType) {
  // Accepted spellings include Kunrei forms (si, ti, tu, hu, zi, tyo), m before b as ん, an
  // apostrophe after n, - as ー, and a macron or circumflex as the matching kana vowel doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"taberu", "たべる"},
      {"ko-hi-", "こーひー"},
      {"kōhī", "こおひい"},
      {"tôkyô", "とおきょお"},
      {"shimbun", "しんぶん"},
      {"tyotto", "ちょっと"},
      {"si", "し"},
      {"ti", "ち"},
      {"tu", "つ"},
      {"hu", "ふ"},
      {"zi", "じ"},
      {"kin'en", "きんえん"},
      {"konnichiha", "こんにちは"},
      {"matcha", "まっちゃ"},
      {"sanpo", "さんぽ"},
      {"nyuu", "にゅう"},
  };
  // A nullopt shows as "-" in a failure message, not as an empty result.
  for (const auto& [latin, kana] : cases) EXPECT_EQ(romajiToHiragana(latin).value_or("-"), kana) << latin;
  // English words spell no kana.
  for (const char* word : {"eat", "book", "water", "red", "-a", "x1", ""}) EXPECT_FALSE(romajiToHiragana(word)) << word;
}

TEST(FoldHalfWidthKana, JoinsVoicedMarks) {
  // Half-width katakana become full-width katakana, and a following voiced or semi-voiced mark
  // joins the previous kana to form one character.
  EXPECT_EQ(foldHalfWidthKana("ﾀﾍﾞﾙ"), "タベル");
  EXPECT_EQ(foldHalfWidthKana("ﾊﾟﾝとﾃﾞｰﾀ"), "パンとデータ");
  EXPECT_EQ(foldHalfWidthKana("ｳﾞｧ"), "ヴァ");
  EXPECT_EQ(foldHalfWidthKana("ﾞｱ"), "゛ア");  // a mark with nothing to join stays
  EXPECT_EQ(foldHalfWidthKana("abc"), "abc");
}

}  // namespace
}  // namespace veltori
