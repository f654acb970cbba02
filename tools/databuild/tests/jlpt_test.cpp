/*
 * Tests the JLPT list reader. splitCsvLine keeps empty fields, keeps commas inside quotes and
 * turns a doubled quote into one. parseJlptCsv skips the header, accepts CRLF endings and stamps
 * the passed level on rows. It gives seq 0 to a row without a number and throws on a non-numeric
 * one.
 */
#include <gtest/gtest.h>

#include "jlpt.h"

namespace {

TEST(Jlpt, CsvQuoting) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(databuild::splitCsvLine("1,a,,b"), (Strings{"1", "a", "", "b"}));
  EXPECT_EQ(databuild::splitCsvLine("1,a,b,\"as ever, as usual\""), (Strings{"1", "a", "b", "as ever, as usual"}));
  EXPECT_EQ(databuild::splitCsvLine("1,a,b,\"say \"\"hi\"\"\""), (Strings{"1", "a", "b", "say \"hi\""}));
}

TEST(Jlpt, RowsWithAndWithoutNumbers) {
  auto rows = databuild::parseJlptCsv(
      "jmdict_seq,kana,kanji,waller_definition\r\n1198180,あう,会う,to meet\r\n,い,依,\"depending on\"\r\n", 5);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].seq, 1198180);
  EXPECT_EQ(rows[0].kana, "あう");
  EXPECT_EQ(rows[0].kanji, "会う");
  EXPECT_EQ(rows[0].english, "to meet");
  EXPECT_EQ(rows[0].level, 5);
  EXPECT_EQ(rows[1].seq, 0);
  EXPECT_THROW(databuild::parseJlptCsv("jmdict_seq,kana,kanji,d\nx1,a,b,c\n", 1), std::runtime_error);
}

}  // namespace
