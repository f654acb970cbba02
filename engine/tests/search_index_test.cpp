/*
 * Checks the search index built from the fixture dictionary, and the key-table helpers beneath it.
 * The fixture tests turn entry ids into store positions with idOf, then probe the form, reading,
 * roma and romaLoose tables with lookupKey, whose result holds separate exact and prefix lists.
 * The later tests build their own tables: addKey fills a KeyMap, buildKeyTable turns it into
 * sorted keys with an idStart array, and lookupKey is checked for its prefix limit, its misses and
 * the order of ids.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "veltori/search_index.h"

namespace veltori {
namespace {

using testing::fixtureDictionary;

// Tables hold EntryIndex positions in the store, not entry ids, so every expected list goes
// through this lookup.
EntryIndex idOf(EntryId id) { return indexOfEntryId(fixtureDictionary().store, id); }

TEST(SearchIndex, KeysAreFoldedToHiragana) {
  const auto& index = fixtureDictionary().index;
  EXPECT_EQ(lookupKey(index.reading, "うさぎ").exact, std::vector<EntryIndex>{idOf(1447690)});
  // Two readings folding to one key list the entry once.
  EXPECT_EQ(lookupKey(index.form, "Ｙしゃつ").exact, std::vector<EntryIndex>{idOf(1148370)});
  // The katakana spelling finds nothing, because keys are stored folded to hiragana and lookupKey
  // does not fold the probe itself.
  EXPECT_TRUE(lookupKey(index.form, "Ｙシャツ").exact.empty());
  // A four-byte character in a key is matched like any other byte sequence.
  EXPECT_EQ(lookupKey(index.form, "𠮟る").exact, std::vector<EntryIndex>{idOf(1352980)});
}

TEST(SearchIndex, RomajiKeepsCharactersWithoutARomanisation) {
  const auto& index = fixtureDictionary().index;
  EXPECT_EQ(lookupKey(index.roma, "booru・pen").exact, std::vector<EntryIndex>{idOf(1116260)});
  // The loose table collapses long vowels, so "booru" is keyed as "boru" and "toukyou" as "tokyo".
  // The ・ has no romanisation and stays in both tables.
  EXPECT_EQ(lookupKey(index.romaLoose, "boru・pen").exact, std::vector<EntryIndex>{idOf(1116260)});
  EXPECT_EQ(lookupKey(index.romaLoose, "tokyo").exact, std::vector<EntryIndex>{idOf(1439260)});
  EXPECT_EQ(lookupKey(index.roma, "vaiorin").exact, std::vector<EntryIndex>{idOf(1114590)});
}

TEST(SearchIndex, TablesAreSortedAndDistinct) {
  const auto& index = fixtureDictionary().index;
  for (const KeyTable* table : {&index.form, &index.reading, &index.roma, &index.romaLoose}) {
    // idStart must be exactly one element longer than keys, which gives each key both a start and
    // an end bound for ids(key).
    ASSERT_EQ(table->keys.size() + 1, table->idStart.size());
    // Keys must be strictly ascending, which means sorted with no key stored twice.
    for (std::size_t n = 1; n < table->keys.size(); ++n) EXPECT_LT(table->keys[n - 1], table->keys[n]);
    for (std::size_t key = 0; key < table->keys.size(); ++key) {
      const auto ids = table->ids(key);
      ASSERT_FALSE(ids.empty());
      // No key may list zero ids, and each key's ids must be strictly ascending, which also rules
      // out repeats.
      for (std::size_t n = 1; n < ids.size(); ++n) EXPECT_LT(ids[n - 1], ids[n]);
    }
  }
}

TEST(SearchIndex, BlobsHoldEveryPieceAndNullGlossesAsEmptyText) {
  const auto& index = fixtureDictionary().index;
  const EntryIndex loose = idOf(1552100);
  // The Chinese blob is each Chinese gloss followed by a space. The null gloss of the fourth sense
  // adds nothing here.
  EXPECT_EQ(index.zhBlobs.at(loose), "马虎 敷衍 适当 相当 ");
  EXPECT_EQ(
      index.blobs.at(loose),
      "いい加減\nいいかげん\niikagen\n马虎\n敷衍\nirresponsible\nperfunctory\n适当\nmoderate\nright\n相当\nrather\n"
      "quite\n\nthat's enough!\ngive me a \"break\"");
  EXPECT_NE(index.blobs.at(idOf(1154680)).find("ōsaka (city)"), std::string_view::npos);
  // There is one blob per store entry, indexed by EntryIndex.
  EXPECT_EQ(index.blobs.size(), fixtureDictionary().store.entries.size());
}

// Keys "a000".."a299", each shared by two entries, for the prefix limit.
KeyTable pairedTable() {
  KeyMap map;
  for (int key = 0; key < 300; ++key) {
    char text[8];
    std::snprintf(text, sizeof text, "a%03d", key);
    // Key n lists ids 2n and 2n+1. For example, "a007" lists 14 and 15.
    addKey(map, text, key * 2);
    addKey(map, text, key * 2 + 1);
    addKey(map, text, key * 2 + 1);  // a repeat changes nothing
  }
  // The empty key is not kept: the table still counts 300 keys.
  addKey(map, "", 0);
  return buildKeyTable(std::move(map));
}

TEST(LookupKey, PrefixStopsAfterTheKeyThatPassesTheLimit) {
  const KeyTable table = pairedTable();
  ASSERT_EQ(table.keys.size(), 300u);
  const LookupResult all = lookupKey(table, "a");
  EXPECT_TRUE(all.exact.empty());
  // The count 402 is 201 keys of two ids each. The first 200 keys give 400 ids without passing the
  // limit; the 201st passes it, is taken whole, and the walk stops there.
  EXPECT_EQ(all.prefix.size(), 402u);
  const LookupResult one = lookupKey(table, "a007");
  EXPECT_EQ(one.exact, (std::vector<EntryIndex>{14, 15}));
  // A key that matches exactly also appears in its own prefix list.
  EXPECT_EQ(one.prefix, (std::vector<EntryIndex>{14, 15}));
  const LookupResult some = lookupKey(table, "a29");
  // "a29" covers keys a290 through a299, which is 10 keys of 2 ids, or 20. The first of them is
  // 290 × 2 = 580.
  EXPECT_EQ(some.prefix.size(), 20u);
  EXPECT_EQ(some.prefix.front(), 580);
}

TEST(LookupKey, MissesAndOrder) {
  const KeyTable table = pairedTable();
  // lowerBound gives the first position whose key is not less than the probe: one past the end for
  // "zzz", and 0 for the empty string.
  EXPECT_EQ(lowerBound(table.keys, "zzz"), table.keys.size());
  EXPECT_EQ(lowerBound(table.keys, ""), 0u);
  // "a0000" is longer than every key and "a30" sorts after a299, so neither matches exactly or as
  // a prefix.
  for (const char* probe : {"zzz", "b", "a0000", "a30"}) {
    const LookupResult r = lookupKey(table, probe);
    EXPECT_TRUE(r.exact.empty()) << probe;
    EXPECT_TRUE(r.prefix.empty()) << probe;
  }
  // An entry listed under several keys keeps its first place.
  KeyMap map;
  addKey(map, "ab", 3);
  addKey(map, "aa", 5);
  addKey(map, "ac", 3);
  addKey(map, "ac", 4);
  const KeyTable shared = buildKeyTable(std::move(map));
  // Ids follow the key order aa, ab, ac: 5 from aa, then 3 from ab. ac adds only 4, because 3 is
  // already listed.
  EXPECT_EQ(lookupKey(shared, "a").prefix, (std::vector<EntryIndex>{5, 3, 4}));
}

}  // namespace
}  // namespace veltori
