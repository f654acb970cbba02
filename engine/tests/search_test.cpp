#include <gtest/gtest.h>

#include "fixture.h"
#include "veltori/search.h"

namespace veltori {
namespace {

using testing::fixtureDictionary;

std::vector<SearchHit> find(std::string_view query) {
  const auto& d = fixtureDictionary();
  return search(d.store, d.index, query);
}

EntryId idAt(const SearchHit& hit) { return fixtureDictionary().store.entries[static_cast<std::size_t>(hit.idx)].i; }

struct TopCase {
  const char* query;
  EntryId id;
  double score;
};

TEST(Search, TopHitAndScore) {
  const TopCase cases[] = {
      {"taberu", 1358280, 104 + 46 * 0.08},
      {"Ｔａｂｅｒｕ", 1358280, 104 + 46 * 0.08},
      {"ＴＡＢＥＲＵ", 1358280, 104 + 46 * 0.08},
      {"  taberu\u3000", 1358280, 104 + 46 * 0.08},
      {"た べ る", 1358280, 112 + 46 * 0.08},
      {"タベル", 1358280, 112 + 46 * 0.08},
      {"食べる", 1358280, 120 + 46 * 0.08},
      {"tokyo", 1439260, SCORE_TIERS.englishExactFirst + 36 * 0.08},  // the gloss "Tokyo"
      {"toukyou", 1439260, 104 + 36 * 0.08},
      {"たべました", 1358280, 106 + 46 * 0.08},
      {"食べました", 1358280, 108 + 46 * 0.08},
      {"跑步", 1019170, SCORE_TIERS.chineseExact + 36 * 0.08},  // its first gloss is 跑
      {"delicious", 1586270, SCORE_TIERS.englishExactFirst + 46 * 0.08},
      {"ŌSAKA", 1154680, 104 + 36 * 0.08},  // read as oosaka
      {"しずかじゃない", 1368270, 106 + 46 * 0.08},
      {"いかない", 1578850, 102 + 46 * 0.08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto hits = find(c.query);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(idAt(hits[0]), c.id);
    EXPECT_EQ(hits[0].score, c.score);
  }
  EXPECT_EQ(find("taberu")[0].score, 107.68);
  EXPECT_EQ(find("tokyo")[0].score, 106.88);
}

TEST(Search, EqualScoresKeepFirstArrival) {
  const auto hits = find("かって");
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(idAt(hits[0]), 1305660);  // 勝手
  EXPECT_EQ(idAt(hits[1]), 1305700);  // 嘗て
  EXPECT_EQ(hits[0].score, 114.88);
  EXPECT_EQ(hits[1].score, 114.88);
  EXPECT_EQ(idAt(hits[2]), 1405800);  // 買う, through the candidate かう
  EXPECT_EQ(hits[2].score, 105.68);

  const auto kinen = find("kinen");
  ASSERT_EQ(kinen.size(), 3u);
  EXPECT_EQ(idAt(kinen[0]), 1227880);
  EXPECT_EQ(idAt(kinen[1]), 1228690);
  EXPECT_EQ(idAt(kinen[2]), 1229930);
}

TEST(Search, QueriesThatFindNothing) {
  for (const char* query : {"", " \u3000\t", "zzzz", "\u200B"}) {
    EXPECT_TRUE(find(query).empty()) << query;
  }
  EXPECT_FALSE(find("hot").empty());
}

// Queries that are English, romaji as typed or Chinese at the same time as they look
// like romaji or kanji.
TEST(Search, EnglishRomajiAsTypedAndChinese) {
  EXPECT_EQ(idAt(find("hot")[0]), idAt(find("to hot")[0]));  // "to " is no word to match
  const auto kinen = find("kin'en");
  ASSERT_FALSE(kinen.empty());
  EXPECT_EQ(idAt(kinen[0]), idAt(find("kinen")[0]));  // through its Hepburn spelling kinen
  EXPECT_EQ(idAt(find("ﾀﾍﾞﾙ")[0]), 1358280);
}

TEST(Search, ExactBeforePrefixBeforeScans) {
  // た: form/reading prefix matches rank above anything found only in the text blobs.
  const auto hits = find("たか");
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(idAt(hits[0]), 1383690);  // 高い via reading prefix (84)
  for (const auto& hit : hits) EXPECT_GT(hit.score, 0);
  for (std::size_t n = 1; n < hits.size(); ++n) EXPECT_GE(hits[n - 1].score, hits[n].score);
}

TEST(Search, ResultsStopAtTheLimit) {
  auto built = buildDictionary(testing::syntheticWordFile(400), testing::EMPTY_KANJI_FILE);
  const auto& loaded = *std::get<std::shared_ptr<const LoadedDictionary>>(built);
  const auto hits = search(loaded.store, loaded.index, "word");
  ASSERT_EQ(hits.size(), RESULT_LIMIT);
  EXPECT_EQ(hits.front().idx, 0);
  EXPECT_EQ(hits.back().idx, 149);

  // Matches in the last bytes of the blob column, past the last full block of the scan.
  const auto last = search(loaded.store, loaded.index, "399");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].idx, 399);
  std::vector<EntryIndex> nines;
  for (const auto& hit : search(loaded.store, loaded.index, "99")) nines.push_back(hit.idx);
  std::sort(nines.begin(), nines.end());
  EXPECT_EQ(nines, (std::vector<EntryIndex>{99, 199, 299, 399}));
}

TEST(WordOfTheDay, DatesIndexThePool) {
  auto built = buildDictionary(testing::syntheticWordFile(700), testing::EMPTY_KANJI_FILE);
  const auto& store = std::get<std::shared_ptr<const LoadedDictionary>>(built)->store;
  struct Case {
    LocalDate date;
    EntryIndex idx;
  };
  const Case cases[] = {
      {{2025, 1, 1}, 332},  {{2025, 1, 2}, 333},  {{2025, 2, 28}, 390}, {{2025, 3, 1}, 394},
      {{2025, 12, 31}, 103}, {{2026, 1, 1}, 104}, {{2026, 9, 14}, 365},
  };
  for (const auto& c : cases) {
    const auto hit = wordOfTheDay(store, c.date);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->idx, c.idx) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(hit->score, 36);
  }
}

TEST(WordOfTheDay, SmallStoresUseEveryEntry) {
  const auto& store = fixtureDictionary().store;
  EXPECT_EQ(wordOfTheDay(store, {2025, 1, 1})->idx, (2025 * 372 + 31 + 1) % 30);
  auto built = buildDictionary(testing::syntheticWordFile(1), testing::EMPTY_KANJI_FILE);
  const auto& one = std::get<std::shared_ptr<const LoadedDictionary>>(built)->store;
  EXPECT_EQ(wordOfTheDay(one, {2031, 7, 19})->idx, 0);
}

}  // namespace
}  // namespace veltori
