/*
 * Tests the study helpers on fixture entries and on hand-built DictionaryEntry values. cardFaces
 * builds the front and back of a review card in either direction, glossLine picks one short gloss,
 * headwordOf chooses the word to show and lists the other written forms, and buildAnkiCsv with
 * csvQuote turns entries into a CSV export. Hand-built entries set only the fields under test,
 * with k, r and s pointing at local arrays of string_view and Sense.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "veltori/study.h"

namespace veltori {
namespace {

// The id must exist in the fixture. Otherwise indexOfEntryId gives -1, and the cast makes an index
// far past the end.
const DictionaryEntry& entry(EntryId id) {
  const auto& store = testing::fixtureDictionary().store;
  return store.entries[static_cast<std::size_t>(indexOfEntryId(store, id))];
}

TEST(CardFaces, BothDirections) {
  const auto jc = cardFaces(entry(1358280), ReviewDirection::jc);
  EXPECT_EQ(jc.front, "食べる");
  // The reading and its romaji are joined with " · ".
  EXPECT_EQ(jc.back.reading, "たべる · taberu");
  // The Chinese glosses of the first senses are joined with the full-width "；".
  EXPECT_EQ(jc.back.gloss, "吃；维持生活；过活");
  EXPECT_EQ(jc.back.eng, "to eat");
  ASSERT_TRUE(jc.back.ex.has_value());
  EXPECT_EQ(jc.back.ex->j, "朝ごはんに何を食べましたか。");

  const auto cj = cardFaces(entry(1358280), ReviewDirection::cj);
  EXPECT_EQ(cj.front, "吃；维持生活；过活");
  // In the cj direction, the back leads with the written form and puts the reading and romaji in
  // full-width parentheses.
  EXPECT_EQ(cj.back.reading, "食べる（たべる · taberu）");
  EXPECT_EQ(cj.back.gloss, "to eat");
  // The English moves into the gloss slot, so the eng line is left empty.
  EXPECT_EQ(cj.back.eng, "");

  // At most three senses; the empty (null) fourth is dropped anyway.
  EXPECT_EQ(cardFaces(entry(1552100), ReviewDirection::cj).front, "马虎；敷衍；适当；相当");
  EXPECT_FALSE(cardFaces(entry(1552100), ReviewDirection::jc).back.ex.has_value());
  EXPECT_EQ(cardFaces(entry(1576150), ReviewDirection::jc).front, "ラーメン");
  // The katakana reading still gets a romaji spelling.
  EXPECT_EQ(cardFaces(entry(1576150), ReviewDirection::jc).back.reading, "ラーメン · raamen");
}

TEST(CardFaces, EnglishStandsInForMissingChinese) {
  // The single sense has an empty Chinese gloss and three English glosses.
  const std::string_view readings[] = {"あ"}, pos[] = {"n"}, zh[] = {""}, en[] = {"one", "two", "three"};
  const Sense senses[] = {Sense{pos, zh, en, {}}};
  DictionaryEntry e;
  e.r = readings;
  e.s = senses;
  const auto jc = cardFaces(e, ReviewDirection::jc);
  // The English stands in for the Chinese, cut to its first two glosses and joined with "; ".
  EXPECT_EQ(jc.back.gloss, "one; two");
  EXPECT_EQ(jc.back.eng, "one; two");
  EXPECT_EQ(cardFaces(e, ReviewDirection::cj).front, "one; two");
  const auto bare = cardFaces(DictionaryEntry{}, ReviewDirection::cj);
  EXPECT_EQ(bare.front, "");
  // An entry with nothing in it still gets the parentheses around an empty reading.
  EXPECT_EQ(bare.back.reading, "（）");
}

// The gloss line: Chinese first, English where a sense has no Chinese, the first sense
// that has either.
TEST(GlossLine, FirstSenseWithAGloss) {
  EXPECT_EQ(glossLine(entry(1358280)), "吃");  // its first sense; the card shows three
  const std::string_view pos[] = {"n"}, none[] = {""}, en[] = {"one", "two", "three"}, zh[] = {"一"};
  const Sense englishOnly[] = {Sense{pos, none, en, {}}};
  // The first sense has no glosses at all, so the next sense supplies the line.
  const Sense emptyFirst[] = {Sense{pos, {}, {}, {}}, Sense{pos, zh, en, {}}};
  DictionaryEntry e;
  e.s = englishOnly;
  // Unlike the card, the gloss line keeps all three English glosses.
  EXPECT_EQ(glossLine(e), "one; two; three");
  e.s = emptyFirst;
  EXPECT_EQ(glossLine(e), "一");
  EXPECT_EQ(glossLine(DictionaryEntry{}), "");
}

TEST(Headword, KanaWordsGoByTheirReadingUnlessTheQueryNamesAForm) {
  struct Case {
    EntryId id;
    std::string_view query, word;
    std::vector<std::string> others;
  };
  // The query " 為る " is trimmed before it is compared, so it names the written form. The query たべる
  // names no form of 行く, so 行く keeps its written form.
  const Case cases[] = {
      {1157170, "", "する", {"為る"}},                                     // first sense uk: the reading
      {1157170, " 為る ", "為る", {}},                                     // the query names the written form
      {1157170, "suru", "する", {"為る"}}, {1358280, "", "食べる", {}},    // no uk: the written form
      {1578850, "たべる", "行く", {}},     {1576150, "", "ラーメン", {}},  // kana only
      {1008630, "とても", "とても", {}},
  };
  for (const auto& c : cases) {
    const Headword h = headwordOf(entry(c.id), c.query);
    EXPECT_EQ(h.word, c.word) << c.id << " " << c.query;
    EXPECT_EQ(h.others, c.others) << c.id << " " << c.query;
  }
  // A later written form named by the query leaves the first among the others.
  const std::string_view forms[] = {"一寸", "鳥渡"}, readings[] = {"ちょっと"}, tags[] = {"uk"};
  const Sense senses[] = {Sense{{}, {}, {}, tags}};
  DictionaryEntry e;
  e.k = forms;
  e.r = readings;
  e.s = senses;
  // Without a query, the uk tag on the first sense puts the reading first.
  EXPECT_EQ(headwordOf(e).word, "ちょっと");
  EXPECT_EQ(headwordOf(e, "鳥渡").word, "鳥渡");
  // The named form comes first, and the remaining written form 一寸 is listed among the others.
  EXPECT_EQ(headwordOf(e, "鳥渡").others, std::vector<std::string>{"一寸"});
  EXPECT_EQ(headwordOf(DictionaryEntry{}).word, "");
  // Card fronts follow the same rule.
  EXPECT_EQ(cardFaces(entry(1157170), ReviewDirection::jc).front, "する");
  // Because the headword is the reading する, the cj back repeats it before the parentheses.
  EXPECT_EQ(cardFaces(entry(1157170), ReviewDirection::cj).back.reading, "する（する · suru）");
}

TEST(AnkiCsv, HeaderLinesAndQuoting) {
  EXPECT_EQ(csvQuote(""), "\"\"");
  // Inner quotes are doubled, and every field is quoted, even an empty one.
  EXPECT_EQ(csvQuote("say \"hi\", ok"), "\"say \"\"hi\"\", ok\"");
  // The export begins with the UTF-8 byte order mark and a header row. With no entries there is no
  // line break after the header.
  EXPECT_EQ(buildAnkiCsv({}), "\xEF\xBB\xBF表记,读音,罗马字,释义,例句");

  // Rows end with "\r\n", and the last row has no line break after it. Senses are numbered "1. "
  // and joined with " / ". Readings are joined with "・". The example's Japanese and Chinese are
  // joined by U+3000. An entry without examples gets an empty quoted field.
  const std::string csv = buildAnkiCsv({&entry(1358280), &entry(1552100), &entry(1578850)});
  const std::string expected =
      "\xEF\xBB\xBF表记,读音,罗马字,释义,例句\r\n"
      "\"食べる\",\"たべる\",\"taberu\",\"1. 吃 / 2. "
      "维持生活；过活\",\"朝ごはんに何を食べましたか。\u3000你早饭吃了什么？\"\r\n"
      "\"いい加減\",\"いいかげん\",\"iikagen\",\"1. 马虎；敷衍 / 2. 适当 / 3. 相当 / 4. that's enough!; give me a "
      "\"\"break\"\"\",\"\"\r\n"
      "\"行く\",\"いく・ゆく\",\"iku\",\"1. 去；走\",\"学校に行く。\u3000去学校。\"";
  EXPECT_EQ(csv, expected);
  // Without written forms the first reading stands in field 1.
  EXPECT_NE(buildAnkiCsv({&entry(1008630)}).find("\r\n\"とても\",\"とても\",\"totemo\""), std::string::npos);
}

}  // namespace
}  // namespace veltori
