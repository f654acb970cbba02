/*
 * Checks the example sentences: parsing tab-separated files into rows, deciding whether a sentence
 * uses an entry through its forms or inflections, the per-row checks that name file and line, and
 * attaching rows and their kana readings to entries. The fixture holds seven entries with ids 1 to
 * 7, so each case's index is its id minus one.
 */
#include <gtest/gtest.h>

#include "examples.h"

namespace {

using namespace databuild;

// One fixed sense so each entry is complete; only ids and forms differ between entries.
Entry entry(std::int64_t id, std::vector<std::string> k, std::vector<std::string> r) {
  Entry e;
  e.i = id;
  e.k = std::move(k);
  e.r = std::move(r);
  e.s.push_back(WordSense{{"v1"}, {"吃"}, {"to eat"}, {}});
  return e;
}

// Stands in for OpenCC's t2s on the few characters the cases use.
std::string fakeT2s(std::string_view s) {
  std::string out(s);
  for (auto [from, to] : {std::pair<std::string, std::string>{"飯", "饭"}, {"們", "们"}}) {
    // Each pair is replaced until none is left; no target contains its source, so the loop ends.
    for (std::size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, from.size(), to);
  }
  return out;
}

const std::vector<Entry>& entries() {
  // Static so the returned reference stays valid and every test sees the same entries.
  static const std::vector<Entry> e = {entry(1, {"食べる"}, {"たべる"}),    entry(2, {"来る"}, {"くる"}),
                                       entry(3, {}, {"コーヒー"}),          entry(4, {"大変"}, {"たいへん"}),
                                       entry(5, {"耐える"}, {"たえる"}),    entry(6, {"引き取る"}, {"ひきとる"}),
                                       entry(7, {"消しゴム"}, {"けしゴム"})};
  return e;
}

TEST(Examples, ParsesRowsAndReportsMalformedLines) {
  std::vector<ExampleProblem> problems;
  auto rows = parseExampleFile("# N5\n1\t毎朝パンを食べます。\t我每天早上吃面包。\r\n\n1\tonly two\nx1\ta\tb\n",
                               "N5-001.tsv", problems);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].j, "毎朝パンを食べます。");
  EXPECT_EQ(rows[0].z, "我每天早上吃面包。");
  EXPECT_EQ(rows[0].line, 2);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].text(), "N5-001.tsv:4: expected 3 tab-separated columns (id, Japanese, Chinese)");
  EXPECT_EQ(problems[1].text(), "N5-001.tsv:5: bad id \"x1\"");
}

TEST(Examples, SentenceUsesTheEntryOrAFormThatDeinflectsToIt) {
  struct Case {
    std::size_t entry;
    const char* sentence;
    bool uses;
  } cases[] = {
      {0, "毎朝パンを食べる。", true},
      {0, "昨日は何も食べませんでした。", true},  // conjugated
      {0, "たべたいものはありますか。", true},    // in kana
      {1, "友達が家にきた。", true},              // irregular: きた -> くる
      {1, "友達がもうすぐ来ます。", true},
      {2, "こーひーを一杯ください。", true},  // hiragana for katakana
      {3, "たいへんな一日でした。", true},
      {0, "毎朝パンを買います。", false},
      {1, "くるまで駅まで行く。", true},  // the reading occurs, though not as the word
      {3, "大きな変化がありました。", false},
      {4, "この痛みにはもう耐えられない。", true},  // two steps: 耐えられる, 耐える
      {5, "荷物は明日引き取りに来ます。", true},    // verb stem
      {0, "朝ご飯を食べずに家を出た。", true},      // before ず
      {6, "消しゴムを貸してください。", true},      // katakana in the written form
  };
  // くるまで passes because the reading alone is enough, while 大変 fails when other text splits its two
  // characters.
  for (auto& c : cases) EXPECT_EQ(sentenceUsesEntry(c.sentence, entries()[c.entry]), c.uses) << c.sentence;
}

// One bad row per check, each named by file and line.
TEST(Examples, ChecksNameFileAndLine) {
  std::vector<ExampleProblem> parseProblems;
  auto rows = parseExampleFile(
      "1\t毎朝パンを食べます。\t我每天早上吃面包。\n"  // 1 good
      "9\t毎朝パンを食べます！\t我每天早上吃面包。\n"  // 2 unknown id
      "1\t食べる。\t吃。\n"                            // 3 too short
      "1\t"
      "食べる前に手を洗いましょう。食べる前に手を洗いましょう。食べる前に手を洗いましょう。"
      "\t饭前洗手。\n"                                         // 4 too long
      "1\t毎朝パンを買いに行きます。\t我每天早上去买面包。\n"  // 5 entry not used
      "1\t晩ご飯をもう食べましたか。\t晚飯吃了吗？\n"          // 6 traditional
      "1\t晩ご飯をもう食べましたか？\t晚饭たべた了吗？\n"      // 7 kana in Chinese
      "1\t毎朝パンを食べます。\t我每天早上吃面包。\n"          // 8 repeats line 1
      "1\t朝ご飯を食べてから出かける。\t\n",                   // 9 empty Chinese
      "N5-001.tsv", parseProblems);
  // No parse problems, so every message below comes from checkExamples, one per bad row, in row
  // order.
  ASSERT_TRUE(parseProblems.empty());
  auto problems = checkExamples(rows, entries(), fakeT2s);
  std::vector<std::string> texts;
  for (auto& p : problems) texts.push_back(p.text());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "N5-001.tsv:2: no entry has id 9",
                       "N5-001.tsv:3: Japanese has 4 characters, not 8 to 40",
                       "N5-001.tsv:4: Japanese has 42 characters, not 8 to 40",
                       "N5-001.tsv:5: the sentence does not use 食べる たべる",
                       "N5-001.tsv:6: Chinese is not simplified: 晚飯吃了吗？ -> 晚饭吃了吗？",
                       "N5-001.tsv:7: kana in the Chinese",
                       "N5-001.tsv:8: sentence repeats N5-001.tsv:1",
                       "N5-001.tsv:9: empty Chinese",
                   }));
}

TEST(Examples, AddedInRowOrderWithTheirOwnSourceMarker) {
  // A copy, so adding examples leaves the shared fixture untouched.
  auto es = entries();
  std::vector<ExampleProblem> problems;
  auto rows = parseExampleFile(
      "3\tコーヒーを一杯ください。\t请给我一杯咖啡。\n1\t毎朝パンを食べます。\t我每天早上吃面包。\n"
      "3\tコーヒーはあまり飲みません。\t我不怎么喝咖啡。\n",
      "a.tsv", problems);
  // Rows go to the entry with their id, in file order; id 3 is index 2, and id 2 gets none.
  addExamples(es, rows);
  ASSERT_EQ(es[2].x.size(), 2u);
  EXPECT_EQ(es[2].x[0].j, "コーヒーを一杯ください。");
  EXPECT_EQ(es[2].x[1].z, "我不怎么喝咖啡。");
  EXPECT_EQ(es[2].x[0].s, "v");
  EXPECT_EQ(es[0].x.size(), 1u);
  EXPECT_TRUE(es[1].x.empty());

  // Readings are found by the Japanese text; the malformed line is skipped without stopping the
  // rest.
  addExampleReadings(es, parseSentenceReadings("コーヒーを一杯ください。\tコーヒーをいっぱいください。\nbad line\n"));
  EXPECT_EQ(es[2].x[0].r, "コーヒーをいっぱいください。");
  EXPECT_EQ(es[2].x[1].r, "");  // no reading: the key is left out
}

}  // namespace
