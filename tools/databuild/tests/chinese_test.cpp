/*
 * Checks the Chinese glossing, built from a CEDICT extract, a word frequency list and a small
 * traditional-to-simplified map that makeGlosser feeds into one ChineseGlosser. The table in
 * GlossRules pairs Japanese written forms and one sense with the exact ordered list glossSense
 * must return. The last test checks the cap of three candidates and how glossEntries fills an
 * empty first sense from a later one.
 */
#include <gtest/gtest.h>

#include <map>

#include "chinese.h"

namespace {

using namespace databuild;
using Strings = std::vector<std::string>;

// Wrapped as a JavaScript module in a template literal, so parseCedict has to skip the export
// line, the comment line and the closing backtick; the 26 dictionary lines give the indexes used
// below.
const char* CEDICT = R"(module.exports = `# CC-CEDICT test extract
學校 学校 [xue2 xiao4] /school/CL:所[suo3]/
手紙 手纸 [shou3 zhi3] /toilet paper/
信 信 [xin4] /letter; mail/to trust/
字 字 [zi4] /letter; symbol; character/
勉強 勉强 [mian3 qiang3] /to do with difficulty; reluctant/
學習 学习 [xue2 xi2] /to learn; to study/
書房 书房 [shu1 fang2] /study (room); studio/
熱 热 [re4] /to heat up; hot (of weather); heat/
辣 辣 [la4] /hot (spicy)/
暖 暖 [nuan3] /warm/
規劃 规划 [gui1 hua4] /to plan; CL:個|个[ge4]/
打算 打算 [da3 suan4] /to intend; to plan/
三克油 三克油 [san1 ke4 you2] /thank you (humorous phonetic rendering of the English phrase)/
謝謝 谢谢 [xie4 xie5] /thank you/
仝 仝 [tong2] /variant of 同[tong2]; same/
同 同 [tong2] /like; same/
咖啡 咖啡 [ka1 fei1] /coffee/
坎培拉 坎培拉 [Kan3 pei2 la1] /Canberra, capital of Australia/
停車 停车 [ting2 che1] /to park (a vehicle)/
灌溉 灌溉 [guan4 gai4] /to irrigate/
診斷 诊断 [zhen3 duan4] /to diagnose/
圓滑 圆滑 [yuan2 hua2] /slick and evasive/
木曜日 木曜日 [mu4 yao4 ri4] /Thursday (used in ancient Chinese astronomy)/
星期四 星期四 [xing1 qi1 si4] /Thursday/
濕 湿 [shi1] /moist; wet/
主要 主要 [zhu3 yao4] /main; principal; major; primary/
`;
)";

// Rows of simplified word, count and tag, keyed by the simplified form that each CEDICT line
// carries second.
const char* JIEBA =
    "学校 1000 n\n信 5000 n\n字 900 n\n同 900 a\n学习 8000 v\n书房 300 n\n热 6000 a\n辣 900 a\n暖 800 a\n"
    "星期四 800 t\n规划 2000 v\n打算 2000 v\n谢谢 4000 v\n咖啡 700 n\n停车 900 v\n灌溉 300 v\n";

ChineseGlosser makeGlosser() {
  // Static so the capture-free lambda can still read it after makeGlosser returns; forms not in
  // the map pass through unchanged, so 熱い reaches the glosser as written.
  static const std::map<std::string, std::string> simplified = {
      {"学校", "学校"}, {"手紙", "手纸"}, {"勉強", "勉强"}, {"熱", "热"},        {"駐車", "驻车"},
      {"灌漑", "灌溉"}, {"診断", "诊断"}, {"円滑", "圆滑"}, {"木曜日", "木曜日"}};
  return ChineseGlosser(parseCedict(CEDICT), parseWordFrequencies(JIEBA), [](std::string_view s) {
    auto it = simplified.find(std::string(s));
    return it == simplified.end() ? std::string(s) : it->second;
  });
}

// Only parts of speech and English are set; every other field keeps what a default WordSense
// holds.
WordSense sense(Strings p, Strings e) {
  WordSense s;
  s.p = std::move(p);
  s.e = std::move(e);
  return s;
}

TEST(Chinese, ParsesCedictModule) {
  auto entries = parseCedict(CEDICT);
  ASSERT_EQ(entries.size(), 26u);
  EXPECT_EQ(entries[0].trad, "學校");
  EXPECT_EQ(entries[0].simp, "学校");
  EXPECT_EQ(entries[0].defs, (Strings{"school", "CL:所[suo3]"}));
  EXPECT_TRUE(entries[0].nounWithMeasure);
  EXPECT_FALSE(entries[2].nounWithMeasure);
  EXPECT_TRUE(entries[17].capitalised);
  EXPECT_TRUE(entries[10].nounWithMeasure);  // "to plan; CL:..." in one definition
  // A repeated word keeps its first count: 5000, not the later 7.
  EXPECT_EQ(parseWordFrequencies("信 5000 n\n信 7 v\n").at("信"), 5000);
}

// Outer and repeated spaces go, letters are lowered and a final full stop is dropped.
TEST(Chinese, NormalisesEnglish) {
  EXPECT_EQ(normaliseEnglish("  To  Eat. "), "to eat");
  EXPECT_EQ(normaliseEnglish("Canberra"), "canberra");
}

TEST(Chinese, GlossRules) {
  auto g = makeGlosser();
  struct Case {
    const char* what;
    Strings forms;
    WordSense s;
    Strings expected;
  };
  // Each expected list is compared whole, so both order and absence matter; an empty list means no
  // candidate may be offered.
  const Case cases[] = {
      {"written form whose English overlaps comes first", {"学校"}, sense({"n"}, {"school"}), {"学校"}},
      {"false friend rejected, pivot instead", {"手紙"}, sense({"n"}, {"letter", "missive"}), {"信", "字"}},
      {"false friend rejected, suru noun tries to X", {"勉強"}, sense({"n", "vs"}, {"study"}), {"学习", "书房"}},
      {"gloss cut at its parenthesis", {"熱い"}, sense({"adj-i"}, {"hot (thing)"}), {"热", "辣"}},
      {"homonym backed by one later gloss is dropped", {}, sense({"adj-i"}, {"warm", "hot"}), {"暖"}},
      {"measure word penalised for a verb sense", {}, sense({"v5r", "vt"}, {"to plan"}), {"打算", "规划"}},
      {"joke entries and references never offered", {}, sense({"int"}, {"thank you"}), {"谢谢"}},
      {"variant-of definitions rank last", {}, sense({"n"}, {"same"}), {"同", "仝"}},
      {"place names by the text before the comma", {}, sense({"n"}, {"Canberra"}), {"坎培拉"}},
      {"a gerund is tried as a verb", {"駐車"}, sense({"n", "vs"}, {"parking (e.g. car)"}), {"停车"}},
      {"one-word glosses meet by stem", {"灌漑"}, sense({"n", "vs"}, {"irrigation"}), {"灌溉"}},
      {"a change of state as the state", {}, sense({"v1", "vi"}, {"to get wet"}), {"湿"}},
      {"an adverb as its adjective", {}, sense({"adv"}, {"mainly"}), {"主要"}},
      {"written form checked by word stems", {"診断"}, sense({"n", "vs"}, {"diagnosis"}), {"诊断"}},
      {"written form without shared meaning", {"円滑"}, sense({"adj-na"}, {"smooth"}), {}},
      {"written form of a dated use ranks after the pivot",
       {"木曜日"},
       sense({"n"}, {"Thursday"}),
       {"星期四", "木曜日"}},
  };
  // The description is streamed into the failure message to name the rule that broke.
  for (const auto& c : cases) EXPECT_EQ(g.glossSense(c.forms, c.s), c.expected) << c.what;
}

TEST(Chinese, AtMostThreeAndLaterSenseFillsTheFirst) {
  auto g = makeGlosser();
  // Five glosses that each match some dictionary line must still give at most three candidates.
  EXPECT_LE(g.glossSense({}, sense({"n"}, {"letter", "character", "symbol", "school", "coffee"})).size(), 3u);
  std::vector<Entry> entries(1);
  entries[0].r = {"こーひー"};
  // The first sense matches nothing, so its Chinese must come from the second; the stats count
  // that one borrowed fill.
  entries[0].s = {sense({"n"}, {"zzz nothing"}), sense({"n"}, {"coffee"})};
  auto stats = g.glossEntries(entries);
  EXPECT_EQ(entries[0].s[0].c, (Strings{"咖啡"}));
  EXPECT_EQ(entries[0].s[1].c, (Strings{"咖啡"}));
  EXPECT_EQ(stats.firstSenseFromLater, 1);
}

}  // namespace
