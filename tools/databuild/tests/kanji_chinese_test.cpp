/*
 * Tests the Chinese data for kanji. pinyinWithToneMarks turns numbered syllables into marked ones,
 * and parseCedict with cedictCharacterReadings yields per-character readings. parseKanjiChinese
 * reads tab-separated rows and reports column errors, and applyKanjiChinese checks each row
 * against the kanji records, those readings and a traditional-to-simplified function. A good row
 * fills zh, py and zm on its record; a rejected row is reported with its line number and leaves
 * its record's zh empty.
 */
#include <gtest/gtest.h>

#include "kanji_chinese.h"

namespace {

using namespace databuild;

TEST(KanjiChinese, NumberedPinyinGetsToneMarks) {
  struct Case {
    const char* numbered;
    const char* marked;
  } cases[] = {{"yi4", "yì"},       {"xue2", "xué"}, {"lu:4", "lǜ"},  {"nu:3", "nǚ"},
               {"dou1", "dōu"},     {"gui4", "guì"}, {"liu2", "liú"}, {"ma5", "ma"},
               {"Zhang1", "zhāng"}, {"m2", "m"},     {"er2", "ér"},   {"shui3", "shuǐ"}};
  // Tone 5 drops the mark, u: becomes ü and capitals are lowered. The mark goes on the second
  // vowel of iu and ui, and a syllable with no vowel, such as m2, stays bare.
  for (auto& c : cases) EXPECT_EQ(pinyinWithToneMarks(c.numbered), c.marked) << c.numbered;
}

// Builds a KanjiRec with only c, g and f set; the 鬱 record passes no g and no f, which row 6
// reports as lacking grade, level and rank.
KanjiRec rec(const char* c, std::optional<int> g, std::optional<int> f = std::nullopt) {
  KanjiRec r;
  r.c = c;
  r.g = g;
  r.f = f;
  return r;
}

std::string fakeT2s(std::string_view s) { return s == "驛" ? "驿" : s == "發" ? "发" : std::string(s); }

TEST(KanjiChinese, GoodRowsSetTheKeysBadRowsAreReportedByLine) {
  std::vector<KanjiRec> recs = {rec("駅", 3), rec("発", 3), rec("娘", 7), rec("弁", 5), rec("鬱", std::nullopt),
                                rec("働", 4)};
  auto readings = cedictCharacterReadings(
      parseCedict("驛 驿 [yi4] /post station/\n發 发 [fa1] /to send out/\n髮 发 [fa4] /hair/\n娘 娘 [niang2] /mother/\n"
                  "辯 辩 [bian4] /to dispute/\n鬱 郁 [yu4] /melancholy/\n働 働 [xx5] /(Japanese kokuji) to work/\n"));
  std::vector<KanjiChineseProblem> problems;
  auto rows = parseKanjiChinese(
      "# kanji\tsimplified\tpinyin\tmeanings\n"
      "駅\t驿\tyì\t车站；驿站\n"                // 2 good
      "発\t發\tfā\t出发\n"                      // 3 traditional
      "娘\t娘\tniáng niàng\t女儿；姑娘\n"       // 4 a reading CC-CEDICT lacks
      "弁\t辩\tbiàn\t辩论；口才；花瓣；阀门\n"  // 5 four meanings
      "鬱\t郁\tyù\t忧郁\n"                      // 6 no grade, level or rank
      "駅\t驿\tyì\t车站\n"                      // 7 repeated
      "猫\t猫\tmāo\tねこ\n"                     // 8 not in the file, kana
      "発\t发\tfā\n"                            // 9 three columns
      "働\t働\tdòng\t劳动\n",                   // 10 made in Japan: pinyin taken as written
      problems);
  std::vector<std::string> unchecked;
  for (auto& p : applyKanjiChinese(recs, rows, readings, fakeT2s, &unchecked)) problems.push_back(p);
  std::vector<std::string> texts;
  for (auto& p : problems) texts.push_back(std::to_string(p.line) + ": " + p.message);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "9: expected 4 tab-separated columns (kanji, simplified, pinyin, meanings)",
                       "3: 発: simplified form 發 is traditional (发)",
                       "4: 娘: pinyin niàng is not a reading of 娘 in CC-CEDICT (niáng)",
                       "5: 弁: more than three meanings",
                       "6: 鬱: has no grade, JLPT level or frequency rank",
                       "7: 駅: listed already on line 2",
                       "8: 猫: not in the kanji file",
                       "8: 猫: kana in the meaning ねこ",
                   }));
  EXPECT_EQ(recs[0].zh, "驿");
  EXPECT_EQ(recs[0].py, (std::vector<std::string>{"yì"}));
  EXPECT_EQ(recs[0].zm, (std::vector<std::string>{"车站", "驿站"}));
  // Only the first and last records get Chinese; the rows for 発, 娘, 弁 and 鬱 were all rejected.
  for (std::size_t n = 1; n + 1 < recs.size(); ++n) EXPECT_TRUE(recs[n].zh.empty()) << recs[n].c;
  EXPECT_EQ(recs.back().py, (std::vector<std::string>{"dòng"}));
  // 働's only CC-CEDICT reading is xx5, so its pinyin is kept as written and the character is
  // reported here instead.
  EXPECT_EQ(unchecked, (std::vector<std::string>{"働"}));
}

}  // namespace
