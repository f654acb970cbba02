/*
 * Tests the Chinese gloss overrides. parseGlossOverrides reads tab-separated rows of id, written
 * form, reading, sense number and |-separated glosses, and rejects malformed rows naming the line.
 * applyGlossOverrides then replaces the Chinese glosses of the named senses and counts what it
 * did. It throws when a row no longer fits any entry.
 */
#include <gtest/gtest.h>

#include "overrides.h"

namespace {

using namespace databuild;

// Gives the entry two identical senses, so a test can tell whether an override touched sense 1,
// sense 2 or both.
Entry entry(std::int64_t id, std::vector<std::string> k, std::vector<std::string> r, std::vector<std::string> c) {
  Entry e;
  e.i = id;
  e.k = std::move(k);
  e.r = std::move(r);
  WordSense s;
  s.p = {"adj-i"};
  s.e = {"gentle"};
  s.c = std::move(c);
  e.s.push_back(s);
  e.s.push_back(s);
  return e;
}

TEST(GlossOverrides, ParsesRowsSkippingCommentsAndBlankLines) {
  // An empty written column is allowed, and the trailing \r of a CRLF line is dropped.
  auto rows = parseGlossOverrides(
      "# edited glosses\n\n1390100\t優しい\tやさしい\t1\t温柔|和蔼\r\n1000050\t\tあっさり\t2\t清淡\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 1390100);
  EXPECT_EQ(rows[0].written, "優しい");
  EXPECT_EQ(rows[0].glosses, (std::vector<std::string>{"温柔", "和蔼"}));
  EXPECT_EQ(rows[0].line, 3);
  EXPECT_EQ(rows[1].written, "");
  EXPECT_EQ(rows[1].reading, "あっさり");
  EXPECT_EQ(rows[0].sense, 1);
  EXPECT_EQ(rows[1].sense, 2);
}

TEST(GlossOverrides, RejectsMalformedRowsNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1\ta\tb\tc\n", "line 1: expected 5 tab-separated columns"},
      {"x1\ta\tb\t1\tc\n", "line 1: bad id"},
      {"1\ta\t\t1\tc\n", "line 1: empty reading"},
      {"1\ta\tb\t0\tc\n", "line 1: bad sense number"},
      {"1\ta\tb\t-1\tc\n", "line 1: bad sense number"},
      {"1\ta\tb\t1\tc||d\n", "line 1: empty gloss"},
      {"1\ta\tb\t1\tc|d|e|f\n", "line 1: more than three glosses"},
      {"1\ta\tb\t1\tc|d|c\n", "line 1: gloss c listed twice"},
      {"1\ta\tb\t1\tc\n\n1\ta\tb\t1\td\n", "line 3: id 1 sense 1 listed twice"},
  };
  // Each text must throw a runtime_error whose message contains the expected text; returning
  // normally counts as a failure.
  for (auto& c : cases) {
    try {
      parseGlossOverrides(c.text);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(GlossOverrides, ReplacesOnlyTheListedSenses) {
  std::vector<Entry> entries = {entry(7, {"優しい"}, {"やさしい"}, {"温存"}), entry(8, {}, {"あっさり"}, {})};
  auto stats = applyGlossOverrides(
      entries,
      parseGlossOverrides("7\t優しい\tやさしい\t1\t温柔|和蔼\n8\t\tあっさり\t1\t清淡\n8\t\tあっさり\t2\t爽快\n"));
  // Sense 1 is named twice, for 7 and 8, but only 8's was empty before, since 7's held 温存. Sense 2
  // is named once, for 8, and was empty, which gives the counts 2, 1, 1, 1.
  EXPECT_EQ(stats.firstSenses, 2);
  EXPECT_EQ(stats.firstSensesFilled, 1);
  EXPECT_EQ(stats.laterSenses, 1);
  EXPECT_EQ(stats.laterSensesFilled, 1);
  EXPECT_EQ(entries[0].s[0].c, (std::vector<std::string>{"温柔", "和蔼"}));
  // No row names sense 2 of entry 7, so it keeps 温存.
  EXPECT_EQ(entries[0].s[1].c, (std::vector<std::string>{"温存"}));
  EXPECT_EQ(entries[1].s[0].c, (std::vector<std::string>{"清淡"}));
  EXPECT_EQ(entries[1].s[1].c, (std::vector<std::string>{"爽快"}));
}

// Rows written against the source order stay valid when the display order
// puts another form first.
TEST(GlossOverrides, RowsMayNameAnyFormOfTheEntry) {
  std::vector<Entry> entries = {entry(7, {"大家", "大屋"}, {"おおや", "たいか"}, {})};
  auto stats =
      applyGlossOverrides(entries, parseGlossOverrides("7\t大屋\tおおや\t1\t房东\n7\t大家\tたいか\t2\t房东\n"));
  // Only the first row names sense 1; the second row, using the other written form and reading,
  // fills sense 2.
  EXPECT_EQ(stats.firstSenses, 1);
  EXPECT_EQ(entries[0].s[0].c, (std::vector<std::string>{"房东"}));
}

TEST(GlossOverrides, StaleRowsStopTheBuild) {
  std::vector<Entry> entries = {entry(7, {"優しい"}, {"やさしい"}, {})};
  // In turn these are an unknown id, a written form the entry lacks, an empty written form for an
  // entry that has one, and a sense number beyond its two senses.
  for (const char* stale : {"9\t優しい\tやさしい\t1\t温柔\n", "7\t易しい\tやさしい\t1\t容易\n",
                            "7\t\tやさしい\t1\t温柔\n", "7\t優しい\tやさしい\t3\t温柔\n"})
    EXPECT_THROW(applyGlossOverrides(entries, parseGlossOverrides(stale)), std::runtime_error) << stale;
  // None of the failing rows fills the first sense.
  EXPECT_TRUE(entries[0].s[0].c.empty());
}

}  // namespace
