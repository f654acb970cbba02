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
};

// The entry a learner means comes first, however the word is typed.
TEST(Search, TopHit) {
  const TopCase cases[] = {
      {"taberu", 1358280},    {"Ｔａｂｅｒｕ", 1358280}, {"ＴＡＢＥＲＵ", 1358280},   {"  taberu\u3000", 1358280},
      {"た べ る", 1358280},  {"タベル", 1358280},       {"食べる", 1358280},         {"tokyo", 1439260},
      {"toukyou", 1439260},   {"たべました", 1358280},   {"食べました", 1358280},     {"跑步", 1019170},
      {"delicious", 1586270}, {"ŌSAKA", 1154680},        {"しずかじゃない", 1368270}, {"いかない", 1578850},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto hits = find(c.query);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(idAt(hits[0]), c.id);
  }
}

// One word typed every way: the closer the query is to how the word is written, the
// higher the word ranks — its written form, its reading, a conjugated written form, a
// conjugated reading, then romaji.
TEST(Search, CloserSpellingsScoreHigher) {
  const char* const closestFirst[] = {"食べる", "タベル", "食べました", "たべました", "taberu"};
  double previous = 1e9;
  for (const char* query : closestFirst) {
    SCOPED_TRACE(query);
    const auto hits = find(query);
    ASSERT_FALSE(hits.empty());
    ASSERT_EQ(idAt(hits[0]), 1358280);
    EXPECT_LT(hits[0].score, previous);
    previous = hits[0].score;
  }
}

TEST(Search, EqualScoresKeepFirstArrival) {
  const auto hits = find("かって");
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(idAt(hits[0]), 1305660);  // 勝手
  EXPECT_EQ(idAt(hits[1]), 1305700);  // 嘗て
  EXPECT_EQ(hits[0].score, hits[1].score);
  EXPECT_EQ(idAt(hits[2]), 1405800);  // 買う, through the candidate かう
  EXPECT_LT(hits[2].score, hits[1].score);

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
  EXPECT_EQ(idAt(hits[0]), 1383690);  // 高い, whose reading begins with たか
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
      {{2025, 1, 1}, 332},   {{2025, 1, 2}, 333}, {{2025, 2, 28}, 390}, {{2025, 3, 1}, 394},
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
