/*
 * Pins the output of conjugate for each part-of-speech code by flattening the rows into one string
 * and comparing it to the expected text. The cases cover verbs, i-adjectives and na-adjectives,
 * words given a code other than their usual one, an empty word, and a non-conjugable code.
 * Separate checks cover the row names and which codes isConjugable accepts.
 */
#include <gtest/gtest.h>

#include "veltori/conjugate.h"

namespace veltori {
namespace {

// Forms of each row in order, rows joined with " | ", two forms with ",".
std::string flatten(const std::vector<ConjugationRow>& rows, bool withNames = false) {
  std::string out;
  for (const auto& row : rows) {
    // The separator goes before every row except the first, so zero rows flatten to "". The
    // empty-word and "n" cases depend on this.
    if (!out.empty()) out += " | ";
    if (withNames) out += row.name + "=";
    // Forms of one row are joined by a comma, as in しろ,せよ. The const char* is joined to the
    // std::string through the string's operator+.
    for (std::size_t i = 0; i < row.forms.size(); ++i) out += (i ? "," : "") + row.forms[i];
  }
  return out;
}

// Takes a word, its part-of-speech code, and the whole table flattened without row names.
struct Case {
  const char* word;
  const char* pos;
  const char* expected;
};

TEST(Conjugate, RowsPerClass) {
  // Each expected string is the current output exactly. For example, くる given v5r yields the 来
  // forms, and ふ given v5u keeps its one-kana stem.
  const Case cases[] = {
      {"かう", "v5u", "かいます | かって | かった | かわない | かえる | かわれる | かわせる | かをう | かえ"},
      {"かく", "v5k", "かきます | かきて | かきた | かかない | かける | かかれる | かかせる | かこう | かけ"},
      {"まつ", "v5t", "まちます | まちて | まちた | またない | まてる | またれる | またせる | まとう | まて"},
      {"はなす", "v5s", "はなします | はなして | はなした | はなさない | はなせる | はなされる | はなさせる | はなそう | はなせ"},
      {"いく", "v5k-s", "いきます | いきて | いきた | いかない | いける | いかれる | いかせる | いこう | いけ"},
      {"ある", "v5r-i", "あります | ありて | ありた | あらない | あれる | あられる | あらせる | あろう | あれ"},
      {"たべる", "v1", "たべます | たべて | たべた | たべない | たべられる | たべられる | たべさせる | たべよう | たべろ"},
      {"しんずる", "vz", "しんずます | しんずて | しんずた | しんずない | しんずられる | しんずられる | しんずさせる | しんずよう | しんずろ"},
      {"かえる", "v5r", "かえます | かえて | かえた | かえない | かえられる | かえられる | かえさせる | かえよう | かえろ"},
      {"はいる", "v5r", "はいます | はいて | はいた | はいない | はいられる | はいられる | はいさせる | はいよう | はいろ"},
      {"こする", "v5r", "こします | こして | こした | こしない | こできる | こされる | こさせる | こしよう | こしろ,こせよ"},
      {"くる", "v5r", "来ます | 来て | 来た | 来ない | 来られる | 来られる | 来させる | 来よう | 来い"},
      {"もってくる", "vk", "来ます | 来て | 来た | 来ない | 来られる | 来られる | 来させる | 来よう | 来い"},
      {"する", "vs-i", "します | して | した | しない | できる | される | させる | しよう | しろ,せよ"},
      {"べんきょうする", "vs-s",
       "べんきょうします | べんきょうして | べんきょうした | べんきょうしない | べんきょうできる | べんきょうされる | "
       "べんきょうさせる | べんきょうしよう | べんきょうしろ,べんきょうせよ"},
      {"あいす", "vs-c", "あいすします | あいすして | あいすした | あいすしない | あいすできる | あいすされる | あいすさせる | あいすしよう | あいすしろ,あいすせよ"},
      {"たかい", "adj-i", "たかかった | たかくない | たかくて | たかく | たかさそう | たかさ"},
      {"いい", "adj-ix", "いかった | いくない | いくて | いく | いさそう | いさ"},
      {"しずか", "adj-na", "しずかだった | しずかじゃない | しずかに | しずかそう | しずかで"},
      {"くれる", "v1-s", "くれります | くれりて | くれりた | くれらない | くれれる | くれられる | くれらせる | くれろう | くれれ"},
      {"うる", "v2a-s", "うります | うりて | うりた | うらない | うれる | うられる | うらせる | うろう | うれ"},
      {"ふ", "v5u", "ふます | ふて | ふた | ふない | ふる | ふれる | ふせる | ふう | ふ"},
      {"", "v1", ""},
      {"ほげ", "n", ""},
  };
  for (const auto& c : cases) {
    // Labels any failure with the word and code, since the loop checks every case in one test.
    SCOPED_TRACE(std::string(c.word) + " " + c.pos);
    EXPECT_EQ(flatten(conjugate(c.word, c.pos)), c.expected);
  }
}

TEST(Conjugate, RowNames) {
  // With names, both the names and the order of rows are checked: nine rows for a v1 verb, six for
  // adj-i, five for adj-na.
  EXPECT_EQ(flatten(conjugate("たべる", "v1"), true),
            "ます=たべます | て形=たべて | た形=たべた | ない形=たべない | 可能=たべられる | 被动=たべられる | "
            "使役=たべさせる | 意志=たべよう | 命令=たべろ");
  EXPECT_EQ(flatten(conjugate("たかい", "adj-i"), true),
            "过去=たかかった | 否定=たかくない | て形=たかくて | 副词=たかく | 样态=たかさそう | 名词化=たかさ");
  EXPECT_EQ(flatten(conjugate("しずか", "adj-na"), true),
            "过去=しずかだった | 否定=しずかじゃない | 副词=しずかに | 样态=しずかそう | で形=しずかで");
}

TEST(IsConjugable, VerbAndAdjectiveCodes) {
  for (const char* yes : {"v1", "v5u", "vs-i", "vk", "vz", "adj-i", "adj-ix", "adj-na", "adj-nari", "vt"}) {
    EXPECT_TRUE(isConjugable(yes)) << yes;
  }
  // Some codes starting with adj- are rejected, as is the empty code.
  for (const char* no : {"adj-no", "adj-f", "adj-pn", "n", "adv", ""}) EXPECT_FALSE(isConjugable(no)) << no;
}

}  // namespace
}  // namespace veltori
