/*
 * Checks parsing of single EDICT lines into written form, reading, common mark and tagged senses,
 * the gloss key used for grouping, the header's creation date, and removal of source-language
 * notes from glosses.
 */
#include <gtest/gtest.h>

#include "edict.h"

namespace {

using databuild::parseEdictLine;
using Strings = std::vector<std::string>;

TEST(Edict, ParsesNumberedSensesAndCommonMark) {
  // The (P) mark sets common and is not a sense; the unnumbered "to live off" joins sense 2, and
  // its (e.g. ...) parenthesis stays.
  auto l =
      parseEdictLine("食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on (e.g. a salary)/to live off/(P)/");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->kanji, "食べる");
  EXPECT_EQ(l->reading, "たべる");
  EXPECT_TRUE(l->common);
  ASSERT_EQ(l->senses.size(), 2u);
  EXPECT_EQ(l->senses[0].p, (Strings{"v1", "vt"}));
  EXPECT_EQ(l->senses[0].e, (Strings{"to eat"}));
  EXPECT_EQ(l->senses[1].e, (Strings{"to live on (e.g. a salary)", "to live off"}));
}

TEST(Edict, FormTagsAndCommonMarkDoNotChangeTheGlossKey) {
  auto a = parseEdictLine("食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on/(P)/");
  auto b = parseEdictLine("喰べる [たべる] /(iK) (v1,vt) (1) to eat/(v1,vt) (2) to live on/");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->formTags, (Strings{"iK"}));
  EXPECT_FALSE(b->common);
  // Form tags and (P) belong to the line, not its senses, so both spellings share a key; the v5u
  // line below has the same English yet a different key.
  EXPECT_EQ(a->glossKey, b->glossKey);
  auto c = parseEdictLine("食う [くう] /(v5u,vt) (1) to eat/(v5u,vt) (2) to live on/");
  EXPECT_NE(a->glossKey, c->glossKey);
}

TEST(Edict, TagsCodesAndGlossParentheses) {
  struct Case {
    const char* line;
    Strings p, m, e;
  };
  // Tags are mapped, not copied: n-adv and n-t reduce to n and adv, cop-da to cop, obsc and litf
  // to rare and form, and ksb: loses its colon; (SMS) is no tag and stays in the gloss.
  const Case cases[] = {
      {"迚も [とても] /(adv) (1) (uk) very/(adv) (2) (uk) (not) at all/", {"adv"}, {"uk"}, {"very"}},
      {"１回生 [いっかいせい] /(n) (ksb:) first year student/", {"n"}, {"ksb"}, {"first year student"}},
      {"今 [いま] /(n-adv,n-t) now/", {"n", "adv"}, {}, {"now"}},
      {"何 [なに] /(n) (obsc) (litf) thing/", {"n"}, {"rare", "form"}, {"thing"}},
      {"ＳＭＳ /(n) (comp) (SMS) text/", {"n"}, {"comp"}, {"(SMS) text"}},
      {"Ｖライン [ブイライン] /(n) bikini line (eng: V-line)/area of skin/",
       {"n"},
       {},
       {"bikini line", "area of skin"}},
      {"だ /(cop-da) be/", {"cop"}, {}, {"be"}},
  };
  for (const auto& c : cases) {
    auto l = parseEdictLine(c.line);
    ASSERT_TRUE(l) << c.line;
    EXPECT_EQ(l->senses[0].p, c.p) << c.line;
    EXPECT_EQ(l->senses[0].m, c.m) << c.line;
    EXPECT_EQ(l->senses[0].e, c.e) << c.line;
  }
  // Without brackets the headword becomes the reading and kanji stays empty.
  auto kana = parseEdictLine("とても /(adv) very/");
  ASSERT_TRUE(kana);
  EXPECT_EQ(kana->kanji, "");
  EXPECT_EQ(kana->reading, "とても");
}

TEST(Edict, RejectsHeaderAndMalformedLines) {
  // Empty, no slash, an unclosed bracket and a missing final slash each fail.
  for (const char* line : {"", "no slash", "語 [ご /(n) word/", "語 [ご] /(n) word"})
    EXPECT_FALSE(parseEdictLine(line)) << line;
  std::string date;
  // The header line only fills the Created date through the out-parameter and is not returned as
  // an entry.
  auto lines = databuild::parseEdict(
      "\xE3\x80\x80？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary Files/Created: "
      "2021-02-03/\n"
      "語 [ご] /(n) word/\n",
      &date);
  EXPECT_EQ(date, "2021-02-03");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].kanji, "語");
}

TEST(Edict, StripsSourceLanguageNotesOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (auto c : {Case{"in vitro (lat:)", "in vitro"}, Case{"aioli (eng: aioli sauce)", "aioli"},
                 Case{"part-time job (ger: Arbeit)", "part-time job"}, Case{"x (wasei: y z) w", "x w"},
                 Case{"(SMS) text", "(SMS) text"}, Case{"sum (of money: total)", "sum (of money: total)"},
                 Case{"depth (depth: 3 m)", "depth (depth: 3 m)"}}) {
    // Only parentheses opening with a language tag and colon go, with the space before them; a
    // colon after ordinary words keeps the note.
    EXPECT_EQ(databuild::stripSourceNotes(c.in), c.out) << c.in;
  }
}

}  // namespace
