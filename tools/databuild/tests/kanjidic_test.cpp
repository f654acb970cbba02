/*
 * Tests the KANJIDIC2 reader on a small fixture. parseKanjidic keeps characters with readings or
 * meanings, puts ranked ones in rank order before unranked ones in file order, counts the rest as
 * skipped and takes the file date. kanjiFileJson then writes records in a fixed key order, leaving
 * out optional fields that are absent.
 */
#include <gtest/gtest.h>

#include "io.h"
#include "kanjidic.h"

namespace {

// Reads and parses the fixture afresh on each call, so a test may change its records without
// affecting the others.
databuild::KanjidicResult mini() {
  return databuild::parseKanjidic(databuild::readFile(FIXTURE_DIR "/kanjidic2-mini.xml"));
}

TEST(Kanjidic, KeepsOnlyCharactersWithReadingsOrMeaningsRankedFirst) {
  auto r = mini();
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[0].c, "日");  // rank 1
  EXPECT_EQ(r.records[1].c, "上");  // rank 35
  EXPECT_EQ(r.records[2].c, "乂");  // unranked, source order
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.date, "2022-08-23");
}

TEST(Kanjidic, ReadsFieldsAndStripsKunMarkers) {
  auto r = mini();
  const auto& up = r.records[1];
  EXPECT_EQ(up.on, (std::vector<std::string>{"ジョウ", "ショウ"}));
  EXPECT_EQ(up.kun, (std::vector<std::string>{"うえ", "あげる"}));  // うえ and うえ- are one reading
  EXPECT_EQ(up.m, (std::vector<std::string>{"above", "up"}));
  EXPECT_EQ(up.s, 3);  // the first stroke count, not the miscount
  EXPECT_EQ(up.rad, 1);
  EXPECT_EQ(up.g, 1);
  EXPECT_EQ(up.j, 4);
  EXPECT_EQ(up.f, 35);
  const auto& mow = r.records[2];
  EXPECT_EQ(mow.m, (std::vector<std::string>{"mow & \"cut\""}));
  EXPECT_FALSE(mow.g || mow.j || mow.f);
}

TEST(Kanjidic, WritesExactLayout) {
  auto r = mini();
  r.records[0].zh = "日";
  r.records[0].py = {"rì"};
  r.records[0].zm = {"太阳", "日子"};
  std::string json = databuild::kanjiFileJson(r.records, "KANJIDIC2", "2022-08-23");
  // Optional keys appear only when set: 日 has no j, 乂 has none of g, j and f, and only 日 carries
  // zh, py and zm.
  EXPECT_EQ(json,
            "{\"v\":1,\"src\":\"KANJIDIC2\",\"updated\":\"2022-08-23\",\"kanji\":["
            "{\"c\":\"日\",\"on\":[\"ニチ\"],\"kun\":[\"ひ\"],\"m\":[\"day\"],\"s\":4,\"rad\":72,\"g\":1,\"f\":1,"
            "\"zh\":\"日\",\"py\":[\"rì\"],\"zm\":[\"太阳\",\"日子\"]},"
            "{\"c\":\"上\",\"on\":[\"ジョウ\",\"ショウ\"],\"kun\":[\"うえ\",\"あげる\"],\"m\":[\"above\",\"up\"],"
            "\"s\":3,\"rad\":1,\"g\":1,\"j\":4,\"f\":35},"
            "{\"c\":\"乂\",\"on\":[],\"kun\":[],\"m\":[\"mow & \\\"cut\\\"\"],\"s\":2,\"rad\":4}]}");
}

TEST(Kanjidic, DecodesEntities) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Hex and decimal character references both decode, here to 一; an unknown entity and a lone
  // ampersand pass through unchanged.
  for (auto c : {Case{"a&amp;b", "a&b"}, Case{"&lt;&gt;&quot;&apos;", "<>\"'"}, Case{"&#x4E00;&#19968;", "一一"},
                 Case{"&unknown; &", "&unknown; &"}}) {
    EXPECT_EQ(databuild::decodeXmlText(c.in), c.out) << c.in;
  }
}

}  // namespace
