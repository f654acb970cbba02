/*
 * Checks reading FreeDict's dictd data: the head line's forms and common tags, and an index of
 * base-64 offsets and lengths that yields one entry per distinct data range.
 */
#include <gtest/gtest.h>

#include "freedict.h"

namespace {

using Strings = std::vector<std::string>;

// Encodes as dictd index numbers, most significant digit first: 70 is 1·64+6, giving "BG"; the
// do-while makes 0 give "A".
std::string dictdNumber(std::size_t v) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  do {
    s.insert(s.begin(), alphabet[v % 64]);
    v /= 64;
  } while (v);
  return s;
}

TEST(FreeDict, HeadLineFormsInOrderWithCommonTags) {
  auto e = databuild::parseFreeDictHead(
      " [ichi1]  [news2]  [nf25]  食べる /bˈe̞ɽɯᵝ/,  (word containing irregular kanji usage)  喰べる /bˈe̞ɽɯᵝ/,  "
      "[ichi1]  [news2]  [nf25] たべる /täbˈe̞ɽɯᵝ/");
  EXPECT_EQ(e.forms, (Strings{"食べる", "喰べる", "たべる"}));
  EXPECT_TRUE(e.common);
  // Commas inside the slashes do not split forms, and [news2] with [nf31] leaves the entry
  // uncommon.
  auto rare = databuild::parseFreeDictHead(" [news2]  [nf31]  数奇 /x y/,  [news2]  [nf31]  すうき /a, b/, さっき /c/");
  EXPECT_EQ(rare.forms, (Strings{"数奇", "すうき", "さっき"}));
  EXPECT_FALSE(rare.common);
}

TEST(FreeDict, OneEntryPerDataRange) {
  std::string header = "00-database-info\nJapanese-English\n";
  std::string a = "迚も /m/, とても /t/, とっても /t/\n(adverb)\nvery\n";
  std::string b = " [gai1]  アウトルック /a/, アウトゥルック /b/\n(noun)\noutlook\n";
  std::string dict = header + a + b;
  auto line = [](const std::string& word, std::size_t off, std::size_t len) {
    return word + "\t" + dictdNumber(off) + "\t" + dictdNumber(len) + "\n";
  };
  // とても and 迚も point at the same range and must give one entry; the header range under
  // 00databaseinfo gives none.
  std::string index = line("00databaseinfo", 0, header.size()) + line("とても", header.size(), a.size()) +
                      line("迚も", header.size(), a.size()) + line("アウトルック", header.size() + a.size(), b.size());
  auto entries = databuild::parseFreeDict(index, dict);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].forms, (Strings{"迚も", "とても", "とっても"}));
  EXPECT_FALSE(entries[0].common);
  EXPECT_EQ(entries[0].text, "(adverb)\nvery\n");
  EXPECT_EQ(entries[1].forms, (Strings{"アウトルック", "アウトゥルック"}));
  EXPECT_TRUE(entries[1].common);
  // A range past the end of the data throws.
  EXPECT_THROW(databuild::parseFreeDict(line("x", dict.size(), 5), dict), std::runtime_error);
}

}  // namespace
