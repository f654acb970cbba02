// The dictionary commands the page calls in the desktop host, over the engine's fixture data.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

#include "native_dictionary.h"
#include "veltori/search.h"
#include "veltori/segment.h"
#include "veltori/store.h"
#include "veltori/study.h"

namespace veltori::host {
namespace {

// Reads the named fixture in binary mode, so the loader gets the file's bytes unchanged.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(VELTORI_FIXTURE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One dictionary shared by every test and loaded on first use. It is allocated with new and never
// deleted, so it stays alive for all tests whatever the order of static destruction.
const NativeDictionary& loaded() {
  static NativeDictionary* dict = [] {
    auto* d = new NativeDictionary;
    d->loadNow(readFixture("jmdict-lite.json"), readFixture("kanjidic2-lite.json"));
    return d;
  }();
  return *dict;
}

// Sends one command and parses its reply. A missing reply, a failed reply or unparsable JSON fails
// the test, but the document is still returned, so callers then assert its shape.
rapidjson::Document ask(const NativeDictionary& dict, std::string_view name, std::string_view args) {
  auto reply = dict.handle(name, args);
  EXPECT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->ok) << reply->body;
  rapidjson::Document doc;
  doc.Parse(reply->body.c_str());
  EXPECT_FALSE(doc.HasParseError()) << reply->body;
  return doc;
}

// Builds a second copy of the same fixture data and calls the engine on it directly. The command
// must give the same hits in the same order, scores equal to the last bit, each entry as its
// stored JSON, and the headword chosen for the query.
TEST(NativeDictionary, SearchAnswersHitsWithTheirEntriesAsTheFileHasThem) {
  auto built = std::get<0>(buildDictionary(readFixture("jmdict-lite.json"), readFixture("kanjidic2-lite.json")));
  const auto expected = search(built->store, built->index, "taberu");
  ASSERT_FALSE(expected.empty());
  auto doc = ask(loaded(), "dict_search", R"({"query":"taberu"})");
  ASSERT_TRUE(doc.IsArray());
  ASSERT_EQ(doc.Size(), expected.size());
  for (rapidjson::SizeType n = 0; n < doc.Size(); ++n) {
    EXPECT_EQ(doc[n]["idx"].GetInt(), expected[n].idx);
    EXPECT_EQ(doc[n]["score"].GetDouble(), expected[n].score);  // exactly: written to round-trip
    rapidjson::Document entry;
    const auto raw = entryJson(built->store, expected[n].idx);
    entry.Parse(raw.data(), raw.size());
    EXPECT_TRUE(doc[n]["entry"] == entry);
    const auto head = headwordOf(built->store.entries[static_cast<std::size_t>(expected[n].idx)], "taberu");
    EXPECT_EQ(doc[n]["head"]["word"].GetString(), head.word);
    EXPECT_EQ(doc[n]["head"]["others"].Size(), head.others.size());
  }
}

// The page's WebAssembly engine holds no data in the host: headwords come from here.
TEST(NativeDictionary, HeadwordFollowsTheQueryAndIsNullOutOfRange) {
  auto built = std::get<0>(buildDictionary(readFixture("jmdict-lite.json"), readFixture("kanjidic2-lite.json")));
  const auto& entries = built->store.entries;
  // Looks for the first entry with at least two written forms. Asking with its second form then
  // shows that the headword follows the query and does not default to the first form.
  std::size_t idx = 0;
  while (idx < entries.size() && entries[idx].k.size() < 2) ++idx;
  ASSERT_LT(idx, entries.size());
  const std::string second(entries[idx].k[1]);
  // Asks for three indices at once: the found entry, -1 and 99999. The query is the second form
  // padded with spaces, and it must still match that form.
  const std::string args = R"({"idx":[)" + std::to_string(idx) + R"(,-1,99999],"query":" )" + second + R"( "})";
  auto doc = ask(loaded(), "dict_headword", args);
  ASSERT_EQ(doc.Size(), 3u);
  EXPECT_EQ(doc[0]["word"].GetString(), second);
  EXPECT_EQ(doc[0]["others"][0].GetString(), std::string(entries[idx].k[0]));
  EXPECT_TRUE(doc[1].IsNull());
  EXPECT_TRUE(doc[2].IsNull());
}

// The sample splits into two tokens. The first is the inflected verb, tied to its entry and given
// its dictionary form as base. The second is the closing punctuation, which has no entry and so
// gets a null idx.
TEST(NativeDictionary, SegmentGivesTheEnginesTokensWithNullForNoWord) {
  auto built = std::get<0>(buildDictionary(readFixture("jmdict-lite.json"), readFixture("kanjidic2-lite.json")));
  const auto expected = segment(built->store, built->index, "食べちゃった。");
  auto doc = ask(loaded(), "dict_segment", R"({"text":"食べちゃった。"})");
  ASSERT_EQ(doc.Size(), 2u);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_STREQ(doc[0]["text"].GetString(), "食べちゃった");
  EXPECT_EQ(doc[0]["end"].GetUint(), 6u);  // UTF-16 units, as the page counts
  EXPECT_EQ(doc[0]["idx"].GetInt(), expected[0].idx);
  EXPECT_STREQ(doc[0]["base"].GetString(), "食べる");
  EXPECT_EQ(doc[0]["inflection"].Size(), expected[0].inflection.size());
  EXPECT_TRUE(doc[1]["idx"].IsNull());
  // A missing text argument gives an empty token list, not an error.
  EXPECT_EQ(ask(loaded(), "dict_segment", "{}").Size(), 0u);
}

// One row of the table test. expect is null only for the entries case, whose reply the test body
// checks by hand.
struct CommandCase {
  const char* name;
  const char* command;
  const char* args;
  const char* expect;  // the reply's JSON, compared as a value
};
// Makes gtest print a failing case by its name.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class Commands : public ::testing::TestWithParam<CommandCase> {};
TEST_P(Commands, Answer) {
  auto doc = ask(loaded(), GetParam().command, GetParam().args);
  if (!GetParam().expect) {
    // Entries: position for position, null where no entry is; the last is entry 0.
    ASSERT_EQ(doc.Size(), 5u);
    for (rapidjson::SizeType n = 0; n < 4; ++n) EXPECT_TRUE(doc[n].IsNull()) << n;
    // 0.0 counts as index 0, while -1, 100000, 1.5 and a string each give null. Entry 0 of the
    // fixture has id 1008630.
    EXPECT_EQ(doc[4]["i"].GetInt(), 1008630);
    return;
  }
  rapidjson::Document want;
  want.Parse(GetParam().expect);
  ASSERT_FALSE(want.HasParseError());
  EXPECT_TRUE(doc == want);
}
// Each row's name becomes the name of its test instance through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    ::testing::Values(
        CommandCase{"BlankSearch", "dict_search", R"({"query":"   "})", "[]"},
        CommandCase{"SearchWithoutQuery", "dict_search", "{}", "[]"},
        CommandCase{"EntriesOutOfRangeAreNull", "dict_entries", R"({"idx":[-1,100000,1.5,"x",0.0]})", nullptr},
        CommandCase{"KanjiAbsentIsNull", "dict_kanji", R"({"chars":["丂",7]})", "[null,null]"},
        CommandCase{"UnknownIdIsMinusOne", "dict_index_of", R"({"ids":[1,1157170,"x"]})", "[-1,1,-1]"},
        CommandCase{"CardFacesOutOfRange", "dict_card_faces", R"({"idx":[99999],"direction":"jc"})", "null"}),
    [](const auto& param) { return std::string(param.param.name); });

// The counts must be positive, and the source lines must be the ones carried by the two fixture
// files.
TEST(NativeDictionary, InfoCountsAndCredits) {
  auto doc = ask(loaded(), "dict_info", "{}");
  EXPECT_GT(doc["entries"].GetInt(), 0);
  EXPECT_GT(doc["kanji"].GetInt(), 0);
  EXPECT_STREQ(doc["src"].GetString(), "Fixture data for engine tests");
  EXPECT_STREQ(doc["kanjiSrc"].GetString(), "Fixture kanji data");
}

// handle gives no reply at all for a name that is not one of its commands, and names match
// case-sensitively. The caller can then hand such a message to another handler.
TEST(NativeDictionary, OtherNamesAreNotItsOwn) {
  EXPECT_FALSE(loaded().handle("app_meta", "{}").has_value());
  EXPECT_FALSE(loaded().handle("dict_Search", "{}").has_value());
}

// Arguments that are valid JSON but not an object still get a reply, marked as failed.
TEST(NativeDictionary, MalformedArgumentsAreRefused) {
  auto reply = loaded().handle("dict_search", "[1]");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
}

// Before loadNow, a dictionary reports that it is not finished and answers dict_info with a
// failure. The callback given to whenFinished has run by the time loadNow returns, and after that
// the same command succeeds.
TEST(NativeDictionary, BeforeTheLoadEndsCommandsWait) {
  NativeDictionary dict;
  EXPECT_FALSE(dict.finished());
  bool told = false;
  dict.whenFinished([&] { told = true; });
  auto early = dict.handle("dict_info", "{}");
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->ok);
  dict.loadNow(readFixture("jmdict-lite.json"), readFixture("kanjidic2-lite.json"));
  EXPECT_TRUE(told);
  EXPECT_TRUE(dict.handle("dict_info", "{}")->ok);
}

TEST(NativeDictionary, AFailedLoadAnswersItsMessage) {
  NativeDictionary dict;
  // Cut-off word JSON makes the load fail. Later commands get a failed reply whose body carries
  // the parse error.
  dict.loadNow("{\"entries\":", readFixture("kanjidic2-lite.json"));
  auto reply = dict.handle("dict_search", R"({"query":"a"})");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_NE(reply->body.find("not valid JSON"), std::string::npos) << reply->body;
}

}  // namespace
}  // namespace veltori::host
