/*
 * Tests buildDictionary, which parses a word-file JSON text and a kanji-file JSON text into a
 * loaded dictionary or returns a LoadError. It also tests the accessors on the result:
 * indexOfEntryId, entryJson, kanjiJson and kanjiRecord. The fixture store is shared through
 * fixtureDictionary, while most tests build small inline documents and check either the loaded
 * fields or the error message. errorOf reduces a build to its message, so a check against the
 * empty text asserts success and failure cases match only part of the message.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "veltori/search.h"
#include "veltori/store.h"

namespace veltori {
namespace {

using testing::EMPTY_KANJI_FILE;
using testing::fixtureDictionary;
using testing::list;
using testing::readFixture;

// Returns the LoadError message, or the empty text when the build produced a dictionary.
std::string errorOf(std::string word, std::string kanji) {
  auto built = buildDictionary(std::move(word), std::move(kanji));
  const auto* error = std::get_if<LoadError>(&built);
  return error ? error->message : std::string();
}

// One entry holding every required member, with a word and a one-sense gloss. It is the
// well-formed word half when only the kanji file or trailing bytes are under test.
const char* VALID_WORD =
    R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[{"p":["n"],"c":["啊"],"e":["ah"],"m":[]}],"w":36}]})";

TEST(Store, BuildsFromTheFixture) {
  const auto& store = fixtureDictionary().store;
  // The fixture word file holds 30 entries, and the expected entry positions below depend on that
  // count.
  ASSERT_EQ(store.entries.size(), 30u);
  EXPECT_EQ(store.meta.src, "Fixture data for engine tests");
  EXPECT_EQ(store.meta.updated, "2026-12-01");
  EXPECT_EQ(store.meta.kanjiSrc, "Fixture kanji data");
  // A repeated character is stored once, the later record winning.
  EXPECT_EQ(store.kanjiMap.size(), 30u);
  ASSERT_NE(kanjiRecord(store, "日"), nullptr);
  EXPECT_EQ(list(kanjiRecord(store, "日")->m), std::vector<std::string_view>{"day (later record)"});
  // Characters above U+FFFF are keys like any other.
  ASSERT_NE(kanjiRecord(store, "𠮟"), nullptr);
  // The optional grade member "g" reads as nullopt when the record lacks it.
  EXPECT_EQ(kanjiRecord(store, "𠮟")->g, std::nullopt);
  // Readings keep their duplicates: なめる appears twice and both copies are kept.
  EXPECT_EQ(list(kanjiRecord(store, "嘗")->kun), (std::vector<std::string_view>{"かつて", "なめる", "なめる"}));
  EXPECT_EQ(kanjiRecord(store, "叱")->f, 2051);
  // A character missing from the kanji file gives a null pointer, not an error.
  EXPECT_EQ(kanjiRecord(store, "㐂"), nullptr);
}

TEST(Store, RecordsKeepTheirFieldsAndJsonText) {
  const auto& store = fixtureDictionary().store;
  const EntryIndex taberu = indexOfEntryId(store, 1358280);
  // indexOfEntryId returns -1 for an unknown id, so the position is checked before it is cast to
  // size_t for indexing.
  ASSERT_GE(taberu, 0);
  const auto& entry = store.entries[static_cast<std::size_t>(taberu)];
  EXPECT_EQ(list(entry.k), std::vector<std::string_view>{"食べる"});
  EXPECT_EQ(entry.t, "N5");
  EXPECT_EQ(entry.w, 46);
  ASSERT_EQ(entry.x.size(), 2u);
  EXPECT_EQ(entry.x[0].z, "你早饭吃了什么？");
  const std::string_view json = entryJson(store, taberu);
  // entryJson returns the entry's own JSON text, with its members in the order the data file had
  // them.
  EXPECT_TRUE(json.starts_with(R"({"i":1358280,"k":["食べる"])"));
  EXPECT_TRUE(json.ends_with(R"("s":"l"}]})"));
  EXPECT_EQ(entryJson(store, -1), "");
  // An index of -1, or of 30 (one past the last of the 30 entries), gives the empty text instead
  // of failing.
  EXPECT_EQ(entryJson(store, 30), "");
  EXPECT_EQ(kanjiJson(store, "𠮟"), R"({"c":"𠮟","on":["シツ"],"kun":["しかる"],"m":["scold"],"s":5,"rad":30})");

  // The null gloss reads as the empty text; the entry has no examples.
  const auto& loose = store.entries[static_cast<std::size_t>(indexOfEntryId(store, 1552100))];
  // The fourth sense had null for its Chinese gloss. It loads as one empty string, so the sense
  // keeps its slot.
  EXPECT_EQ(list(loose.s[3].c), std::vector<std::string_view>{""});
  EXPECT_TRUE(loose.x.empty());
  // The entry has no level, so t is nullopt.
  EXPECT_FALSE(loose.t.has_value());
  EXPECT_EQ(indexOfEntryId(store, 999), -1);
}

TEST(Store, DecodesMalformedUtf8AndDropsTheByteOrderMark) {
  // The text starts with the UTF-8 byte order mark and has a lone 0xFF byte inside a string. Both
  // must be handled before the JSON parses.
  const std::string word =
      "\xEF\xBB\xBF"
      R"({"entries":[{"i":7,"k":["a)"
      "\xFF"
      R"("],"r":["あ"],"s":[{"p":["n"],"c":["啊"],"e":["ah"],"m":[]}],"w":36}]})";
  auto built = buildDictionary(word, EMPTY_KANJI_FILE);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const LoadedDictionary>>(built));
  const auto& store = std::get<std::shared_ptr<const LoadedDictionary>>(built)->store;
  // The bad byte is decoded as U+FFFD, and the rest of the string is kept.
  EXPECT_EQ(store.entries[0].k[0], "a\uFFFD");
  // The stored JSON text begins at the opening brace, so the byte order mark is not kept.
  EXPECT_TRUE(entryJson(store, 0).starts_with("{\"i\":7"));
}

TEST(Store, EscapedStringsAreDecoded) {
  const std::string word =
      R"({"src":"a\"b","entries":[{"i":7,"k":["\u98df\u3079\u308b"],"r":["\u305f\u3079\u308b","x\\"],)"
      R"("s":[{"p":["n"],"c":["\"q\""],"e":["tab\there"],"m":[]}],"w":36}]})";
  auto built = buildDictionary(word, EMPTY_KANJI_FILE);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const LoadedDictionary>>(built));
  const auto& store = std::get<std::shared_ptr<const LoadedDictionary>>(built)->store;
  EXPECT_EQ(store.meta.src, "a\"b");
  EXPECT_EQ(store.entries[0].k[0], "食べる");
  EXPECT_EQ(list(store.entries[0].r), (std::vector<std::string_view>{"たべる", "x\\"}));
  EXPECT_EQ(store.entries[0].s[0].c[0], "\"q\"");
  EXPECT_EQ(store.entries[0].s[0].e[0], "tab\there");
}

TEST(Store, EmptyEntriesLoad) {
  // An unknown top-level member "v" is ignored. An empty entries array is valid and yields an
  // empty store.
  auto built = buildDictionary(R"({"v":1,"entries":[]})", EMPTY_KANJI_FILE);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const LoadedDictionary>>(built));
  const auto& loaded = *std::get<std::shared_ptr<const LoadedDictionary>>(built);
  EXPECT_TRUE(loaded.store.entries.empty());
  EXPECT_EQ(indexOfEntryId(loaded.store, 1), -1);
  EXPECT_TRUE(search(loaded.store, loaded.index, "a").empty());
  // With no entries, search finds nothing and wordOfTheDay has no entry to pick, so it returns
  // nullopt.
  EXPECT_EQ(wordOfTheDay(loaded.store, {2025, 1, 1}), std::nullopt);
}

TEST(Store, RepeatedIdsMapToTheLastPosition) {
  const std::string entry = R"({"i":5,"k":[],"r":["あ"],"s":[{"p":["n"],"c":[],"e":["x"],"m":[]}],"w":36})";
  // The same record appears twice under id 5. The later copy at position 1 is the one the id maps
  // to.
  auto built = buildDictionary(R"({"entries":[)" + entry + "," + entry + "]}", EMPTY_KANJI_FILE);
  const auto& store = std::get<std::shared_ptr<const LoadedDictionary>>(built)->store;
  EXPECT_EQ(indexOfEntryId(store, 5), 1);
}

// A failing case: a name for the trace, the two file texts, and a substring that the error message
// must contain.
struct FailureCase {
  const char* name;
  std::string word;
  std::string kanji;
  const char* messagePart;
};

TEST(Store, FailuresEndInAClearError) {
  const std::string kanji = EMPTY_KANJI_FILE;
  // Word-file problems are reported with a "word file:" prefix and kanji-file problems with "kanji
  // file:". Entries are counted from 0, as in "entry 0". Extra text or a NUL byte after a complete
  // document fails the build.
  const std::vector<FailureCase> cases = {
      {"not JSON", "<html>", kanji, "word file: not valid JSON"},
      {"truncated", R"({"entries":[)", kanji, "word file: not valid JSON"},
      {"empty file", "", kanji, "word file: not valid JSON"},
      {"trailing data", std::string(VALID_WORD) + "x", kanji, "not valid JSON"},
      {"NUL after the document", std::string(VALID_WORD) + std::string(1, '\0'), kanji, "NUL"},
      {"top level array", "[]", kanji, "expected a JSON object"},
      {"top level number", "42", kanji, "expected a JSON object"},
      {"no entries", R"({"v":1})", kanji, "missing the \"entries\" array"},
      {"entries not an array", R"({"entries":{}})", kanji, "\"entries\" must be an array"},
      {"entries null", R"({"entries":null})", kanji, "\"entries\" must be an array"},
      {"entry not an object", R"({"entries":[1]})", kanji, "must be an object"},
      {"entry without k", R"({"entries":[{"i":1,"r":["あ"],"s":[],"w":1}]})", kanji,
       "entry 0: missing the \"k\" array"},
      {"entry without r", R"({"entries":[{"i":1,"k":[],"s":[],"w":1}]})", kanji, "missing the \"r\" array"},
      {"entry without s", R"({"entries":[{"i":1,"k":[],"r":["あ"],"w":1}]})", kanji, "missing the \"s\" array"},
      {"k not an array", R"({"entries":[{"i":1,"k":"食","r":["あ"],"s":[],"w":1}]})", kanji, "\"k\" must be an array"},
      {"number in r", R"({"entries":[{"i":1,"k":[],"r":[3],"s":[],"w":1}]})", kanji, "\"r\" must hold only strings"},
      {"sense without c", R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[{"p":[],"e":["a"],"m":[]}],"w":1}]})", kanji,
       "missing the \"c\" array"},
      {"sense without e", R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[{"p":[],"c":[],"m":[]}],"w":1}]})", kanji,
       "missing the \"e\" array"},
      {"id not an integer", R"({"entries":[{"i":"1","k":[],"r":["あ"],"s":[],"w":1}]})", kanji,
       "\"i\" must be an integer"},
      {"no weight", R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[]}]})", kanji, "missing the integer \"w\""},
      {"kanji file not JSON", VALID_WORD, "{", "kanji file: not valid JSON"},
      {"no kanji array", VALID_WORD, R"({"v":1})", "missing the \"kanji\" array"},
      {"kanji without c", VALID_WORD, R"({"kanji":[{"on":[],"kun":[],"m":[],"s":1,"rad":1}]})",
       "missing the string \"c\""},
      {"sense list an object", R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[{"p":{},"c":[],"e":[],"m":[]}],"w":1}]})",
       kanji, "sense member \"p\" must be an array"},
      {"weight an array", R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[],"w":[1]}]})", kanji,
       "\"w\" has the wrong type"},
      {"example text an array",
       R"({"entries":[{"i":1,"k":[],"r":["あ"],"s":[],"w":1,"x":[{"j":["a"],"z":"b","s":"t"}]}]})", kanji,
       "example member \"j\" must be a string"},
      {"kanji readings an object", VALID_WORD, R"({"kanji":[{"c":"亜","on":{},"kun":[],"m":[],"s":7,"rad":7}]})",
       "\"on\" must be an array"},
      {"stroke count an object", VALID_WORD, R"({"kanji":[{"c":"亜","on":[],"kun":[],"m":[],"s":{},"rad":7}]})",
       "\"s\" has the wrong type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are copied into errorOf for each case, so the case table is not changed.
    const std::string message = errorOf(c.word, c.kanji);
    // On a miss, the full message is printed to show what the build actually reported.
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
  }
}

TEST(Store, OptionalAndUnknownMembersAreTolerated) {
  // Unknown members at any depth ("extra", the sense's "q", the entry's "z") are skipped, and the
  // optional "t" may be null.
  const std::string word =
      R"({"extra":{"a":[1,{"b":null}]},"entries":[{"i":1,"k":[],"r":["あ"],"s":[{"p":["n"],"c":["啊"],"e":["ah"],"m":[],"q":[[]]}],"w":36,"t":null,"z":true}]})";
  // The kanji record's optional "g" may also be null. The empty message means both files loaded.
  EXPECT_EQ(errorOf(word, R"({"kanji":[{"c":"亜","on":[],"kun":[],"m":[],"s":7,"rad":7,"g":null}]})"), "");
}

// Keys the data build adds (an example's reading, the kanji's Chinese) load
// and stay in the record's JSON text, which the UI reads.
TEST(Store, ExampleReadingAndKanjiChineseKeysAreKept) {
  // The example carries a reading "r" besides its j, z and s members.
  const std::string word =
      R"({"v":1,"src":"s","updated":"2026-12-01","entries":[{"i":1,"k":["駅"],"r":["えき"],"s":[{"p":["n"],"c":["车站"],"e":["station"],"m":[]}],"w":46,"t":"N5","x":[{"j":"駅まで歩きます。","z":"我走到车站。","s":"v","r":"えきまであるきます。"}]}]})";
  // The kanji record carries "zh", "py" and "zm" members besides the fields the store reads.
  const std::string kanji =
      R"({"v":1,"src":"k","updated":"2022-08-23","kanji":[{"c":"駅","on":["エキ"],"kun":[],"m":["station"],"s":14,"rad":187,"g":3,"j":3,"f":1000,"zh":"驿","py":["yì"],"zm":["车站","驿站"]}]})";
  auto built = buildDictionary(word, kanji);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const LoadedDictionary>>(built));
  const auto& store = std::get<std::shared_ptr<const LoadedDictionary>>(built)->store;
  ASSERT_EQ(store.entries.size(), 1u);
  const auto& e = store.entries[0];
  ASSERT_EQ(e.x.size(), 1u);
  EXPECT_EQ(e.x[0].j, "駅まで歩きます。");
  EXPECT_EQ(e.x[0].z, "我走到车站。");
  EXPECT_EQ(e.x[0].s, "v");
  // The example reading has no field of its own, yet it stays in the entry's JSON text.
  EXPECT_TRUE(entryJson(store, 0).ends_with(R"("s":"v","r":"えきまであるきます。"}]})"));
  const KanjiRecord* rec = kanjiRecord(store, "駅");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->f, 1000);
  // The kanji's Chinese members likewise survive only in its JSON text, after f, which does load
  // into the record.
  EXPECT_TRUE(kanjiJson(store, "駅").ends_with(R"("f":1000,"zh":"驿","py":["yì"],"zm":["车站","驿站"]})"));
}

}  // namespace
}  // namespace veltori
