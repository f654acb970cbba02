// Checks the committed data files: layout, key orders and types, value
// domains, order, ids. Needs only data/ and the JLPT lists.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "veltori/read_file.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace {

// Reads a whole file, throwing if it cannot.
std::string slurp(const std::string& path) { return veltori::readFileOrThrow(path); }

// Keeps the raw bytes beside the parsed document, because the layout checks compare the file byte
// for byte with a re-serialisation.
struct Loaded {
  std::string bytes;
  rapidjson::Document doc;
};

// Reads and parses each data file once per process and shares the result between tests. std::map
// nodes never move, so references returned earlier stay valid as more files are added. A parse
// error is not thrown here; expectExactLayout reports it. kParseFullPrecisionFlag keeps numbers
// exact.
const Loaded& load(const std::string& name) {
  static std::map<std::string, Loaded> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    it = cache.emplace(name, Loaded{}).first;
    it->second.bytes = slurp(std::string(DATA_DIR) + "/" + name);
    it->second.doc.Parse<rapidjson::kParseFullPrecisionFlag>(it->second.bytes.c_str(), it->second.bytes.size());
  }
  return it->second;
}

// Returns names in file order, so comparing with a vector checks key order as well as the set of
// keys.
std::vector<std::string> keysOf(const rapidjson::Value& obj) {
  std::vector<std::string> keys;
  for (auto m = obj.MemberBegin(); m != obj.MemberEnd(); ++m) keys.emplace_back(m->name.GetString());
  return keys;
}

// Compact, literal UTF-8, only the escapes JSON requires: re-serialising the
// parsed document must give the same bytes.
void expectExactLayout(const Loaded& f) {
  ASSERT_FALSE(f.bytes.empty());
  ASSERT_FALSE(f.doc.HasParseError());
  EXPECT_TRUE(veltori::isValidUtf8(f.bytes));
  // No UTF-8 byte order mark.
  EXPECT_NE(f.bytes.substr(0, 3), "\xEF\xBB\xBF");
  // Compact means no newline anywhere, including at the end.
  EXPECT_EQ(f.bytes.find('\n'), std::string::npos);
  // The file must open with the version key, then src.
  EXPECT_EQ(f.bytes.rfind("{\"v\":1,\"src\":", 0), 0u);
  EXPECT_EQ(f.bytes.find("\\u"), std::string::npos);
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  f.doc.Accept(w);
  // rapidjson's Writer emits compact JSON, with object members in document order and non-ASCII as
  // raw UTF-8. Equal bytes therefore mean the file has no extra spaces and no escapes beyond what
  // the Writer itself produces.
  EXPECT_TRUE(std::string_view(sb.GetString(), sb.GetSize()) == f.bytes) << "layout differs from compact JSON";
}

// The root must have exactly v, src, updated and the list key, in that order; v is 1 and src is
// non-empty.
void expectTopLevel(const rapidjson::Document& doc, const char* listKey) {
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"v", "src", "updated", listKey}));
  EXPECT_TRUE(doc["v"].IsInt() && doc["v"].GetInt() == 1);
  ASSERT_TRUE(doc["src"].IsString());
  EXPECT_GT(doc["src"].GetStringLength(), 0u);
  ASSERT_TRUE(doc["updated"].IsString());
  // Only the shape of a date is checked: 2099-19-39 would pass.
  EXPECT_TRUE(std::regex_match(doc["updated"].GetString(), std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]")));
  ASSERT_TRUE(doc[listKey].IsArray());
}

// True when every code point of every string in the array passes pred; an empty array passes.
// Callers check first that the elements are strings.
bool allOf(const rapidjson::Value& arr, bool (*pred)(char32_t)) {
  for (auto& v : arr.GetArray()) {
    for (char32_t cp : veltori::decodeUtf8(v.GetString()))
      if (!pred(cp)) return false;
  }
  return true;
}

// 0x3041 to 0x30FA covers the hiragana and katakana letters but stops before the middle dot and
// the long vowel mark ー, so a gloss using only ー is not flagged.
bool hasKana(std::string_view text) {
  for (char32_t cp : veltori::decodeUtf8(text))
    if (cp >= 0x3041 && cp <= 0x30FA) return true;
  return false;
}

// An array of non-empty strings; an empty array also counts.
bool isStringArray(const rapidjson::Value& v) {
  if (!v.IsArray()) return false;
  for (auto& item : v.GetArray())
    if (!item.IsString() || item.GetStringLength() == 0) return false;
  return true;
}

// ---- kanji file ----

TEST(KanjiFile, Layout) { expectExactLayout(load("kanjidic2-lite.json")); }

TEST(KanjiFile, RecordsKeysTypesAndDomains) {
  const auto& doc = load("kanjidic2-lite.json").doc;
  expectTopLevel(doc, "kanji");
  const std::vector<std::string> fixed = {"c", "on", "kun", "m", "s", "rad"};
  const std::vector<std::string> optional = {"g", "j", "f", "zh", "py", "zm"};
  std::set<std::string> chars;
  std::set<int> ranks;
  int lastRank = 0;
  bool unrankedSeen = false;
  std::set<int> radicals;
  for (auto& rec : doc["kanji"].GetArray()) {
    auto keys = keysOf(rec);
    ASSERT_GE(keys.size(), fixed.size());
    // The six fixed keys come first, in this order.
    ASSERT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6), fixed);
    std::size_t opt = 0;
    // Each further key must be in optional and after the previous one, because opt only moves
    // forward. So g, f, zh passes, while f, g fails because g was passed on the way to f. A
    // repeated key fails the same way.
    for (std::size_t n = 6; n < keys.size(); ++n) {
      while (opt < optional.size() && optional[opt] != keys[n]) ++opt;
      ASSERT_LT(opt, optional.size()) << "unexpected or misordered key " << keys[n];
      ++opt;
    }
    std::string c = rec["c"].GetString();
    // c is exactly one code point, whatever its byte length.
    EXPECT_EQ(veltori::codePointCount(c), 1u) << c;
    EXPECT_TRUE(chars.insert(c).second) << "duplicate " << c;
    ASSERT_TRUE(isStringArray(rec["on"]) && isStringArray(rec["kun"]) && isStringArray(rec["m"])) << c;
    // A record may lack any two of on, kun and m, but not all three.
    EXPECT_FALSE(rec["on"].Empty() && rec["kun"].Empty() && rec["m"].Empty()) << c;
    // On readings use only the katakana block, 0x30A0 to 0x30FF.
    EXPECT_TRUE(allOf(rec["on"], [](char32_t cp) { return cp >= 0x30A0 && cp <= 0x30FF; })) << c;
    std::set<std::string> kuns;
    for (auto& k : rec["kun"].GetArray()) {
      std::string kun = k.GetString();
      // Kun readings keep neither . nor -, and each reading appears once within its record.
      EXPECT_EQ(kun.find_first_of(".-"), std::string::npos) << c;
      EXPECT_TRUE(kuns.insert(kun).second) << "kun reading listed twice in " << c;
    }
    // Chinese keys: all three or none, only on graded, levelled or ranked kanji.
    EXPECT_EQ(rec.HasMember("zh"), rec.HasMember("py")) << c;
    EXPECT_EQ(rec.HasMember("zh"), rec.HasMember("zm")) << c;
    if (rec.HasMember("zh")) {
      // Chinese data is allowed only where g, j or f is present.
      EXPECT_TRUE(rec.HasMember("g") || rec.HasMember("j") || rec.HasMember("f")) << c;
      ASSERT_TRUE(rec["zh"].IsString()) << c;
      EXPECT_EQ(veltori::codePointCount(rec["zh"].GetString()), 1u) << c;
      ASSERT_TRUE(isStringArray(rec["py"]) && isStringArray(rec["zm"])) << c;
      EXPECT_FALSE(rec["py"].Empty()) << c;
      // One to three Chinese meanings, none containing kana.
      EXPECT_TRUE(rec["zm"].Size() >= 1 && rec["zm"].Size() <= 3) << c;
      for (auto& m : rec["zm"].GetArray()) EXPECT_FALSE(hasKana(m.GetString())) << c;
    }
    ASSERT_TRUE(rec["s"].IsInt() && rec["rad"].IsInt());
    // s must lie in 1 to 40 and rad in 1 to 214.
    EXPECT_TRUE(rec["s"].GetInt() >= 1 && rec["s"].GetInt() <= 40) << c;
    EXPECT_TRUE(rec["rad"].GetInt() >= 1 && rec["rad"].GetInt() <= 214) << c;
    radicals.insert(rec["rad"].GetInt());
    if (rec.HasMember("g")) {
      int g = rec["g"].GetInt();
      // g may be 1 to 6 or 8 to 10; 7 fails.
      EXPECT_TRUE((g >= 1 && g <= 6) || (g >= 8 && g <= 10)) << c;
    }
    if (rec.HasMember("j")) {
      EXPECT_TRUE(rec["j"].GetInt() >= 1 && rec["j"].GetInt() <= 4) << c;
    }
    if (rec.HasMember("f")) {
      // Ranked records come first with strictly rising f, so ranks are unique. Once a record
      // without f is seen, any later ranked record fails. For example, f 1, 35, none passes, while
      // 1, none, 35 fails.
      int f = rec["f"].GetInt();
      EXPECT_FALSE(unrankedSeen) << "ranked record after unranked ones: " << c;
      EXPECT_GT(f, lastRank) << c;
      lastRank = f;
      EXPECT_TRUE(ranks.insert(f).second);
    } else {
      unrankedSeen = true;
    }
  }
  // Every one of the 214 radical numbers must occur at least once.
  EXPECT_EQ(radicals.size(), 214u);
  // 𠮟 lies outside the Basic Multilingual Plane and takes four UTF-8 bytes, so its presence shows
  // such characters survive the build.
  EXPECT_TRUE(chars.count("日") && chars.count("𠮟")) << "common and non-BMP characters present";
}

// ---- word file ----

struct JlptRow {
  // Holds kana and kanji as the CSV writes them; level comes from the file name.
  std::string kana, kanji;
  int level;
};

// Splits a CSV line on commas outside quotes, dropping the quotes and turning a doubled quote
// inside quotes into one. For example, a,"b,""c""" gives a and b,"c". An empty line gives one
// empty field.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> f(1);
  bool q = false;
  for (std::size_t n = 0; n < line.size(); ++n) {
    char ch = line[n];
    if (q && ch == '"' && n + 1 < line.size() && line[n + 1] == '"')
      f.back() += '"', ++n;
    else if (ch == '"')
      q = !q;
    else if (!q && ch == ',')
      f.emplace_back();
    else
      f.back() += ch;
  }
  return f;
}

// Reads n1.csv to n5.csv, tagging each row with the digit of its file. The header line is skipped,
// a trailing \r is removed, and rows without a number or with fewer than three fields are left
// out. A number may repeat across rows and levels, hence the multimap. A missing file adds
// nothing, which the tests catch by checking that the result is not empty.
std::multimap<long long, JlptRow> jlptBySeq() {
  std::multimap<long long, JlptRow> rows;
  for (int level = 1; level <= 5; ++level) {
    std::ifstream in(std::string(JLPT_DIR) + "/n" + std::to_string(level) + ".csv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto f = csvFields(line);
      // std::stoll throws on a non-numeric first field, failing the test.
      if (f.size() >= 3 && !f[0].empty()) rows.emplace(std::stoll(f[0]), JlptRow{f[1], f[2], level});
    }
  }
  return rows;
}

// The weight each t value must give in w. An entry without t is looked up as the empty string and
// weighs 36, between N3 and N2.
const std::map<std::string, int>& weightOfLevel() {
  static const std::map<std::string, int> w = {{"N5", 46}, {"N4", 42}, {"N3", 38}, {"", 36}, {"N2", 34}, {"N1", 32}};
  return w;
}

// Allows hiragana and katakana from 0x3041 to 0x30FF, the wave dash 0x301C, the full-width tilde
// 0xFF5E and half-width katakana 0xFF66 to 0xFF9F.
bool isKanaReadingChar(char32_t cp) {
  return (cp >= 0x3041 && cp <= 0x30FF) || cp == 0x301C || cp == 0xFF5E || (cp >= 0xFF66 && cp <= 0xFF9F);
}

bool isHanzi(char32_t cp) { return veltori::isKanji(cp); }

// Chinese glosses: characters, plus what Chinese writes inside words
// (卡拉OK, MP3, 119) and the ellipsis of pattern glosses (刚…就).
bool isChineseGlossChar(char32_t cp) {
  return isHanzi(cp) || cp == 0x2026 || (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') ||
         (cp >= 'a' && cp <= 'z');
}

TEST(WordFile, Layout) { expectExactLayout(load("jmdict-lite.json")); }

TEST(WordFile, EntriesKeysTypesAndDomains) {
  const auto& doc = load("jmdict-lite.json").doc;
  expectTopLevel(doc, "entries");
  const std::vector<std::string> keys6 = {"i", "k", "r", "s", "w"};
  const std::vector<std::string> senseKeys = {"p", "c", "e", "m"};
  std::set<long long> ids;
  std::set<std::string> sentences;
  std::size_t firstWithChinese = 0;
  for (auto& e : doc["entries"].GetArray()) {
    auto keys = keysOf(e);
    std::vector<std::string> expected = keys6;
    // t and then x are the only optional keys, after w and in that order; any other key or order
    // fails the ASSERT.
    if (e.HasMember("t")) expected.push_back("t");
    if (e.HasMember("x")) expected.push_back("x");
    ASSERT_EQ(keys, expected);
    ASSERT_TRUE(e["i"].IsInt64());
    long long id = e["i"].GetInt64();
    EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
    ASSERT_TRUE(isStringArray(e["k"])) << id;
    ASSERT_TRUE(isStringArray(e["r"])) << id;
    EXPECT_FALSE(e["r"].Empty()) << id;
    std::set<std::string> k, r;
    for (auto& v : e["k"].GetArray()) EXPECT_TRUE(k.insert(v.GetString()).second) << "repeated form in " << id;
    for (auto& v : e["r"].GetArray()) {
      EXPECT_TRUE(r.insert(v.GetString()).second) << "repeated reading in " << id;
      // A reading may not also appear among the written forms; k is filled first, so this check
      // sees all of them.
      EXPECT_FALSE(k.count(v.GetString())) << "reading also a written form in " << id;
    }
    EXPECT_TRUE(allOf(e["r"], isKanaReadingChar)) << id;
    ASSERT_TRUE(e["s"].IsArray());
    EXPECT_FALSE(e["s"].Empty()) << id;
    bool firstSense = true;
    for (auto& s : e["s"].GetArray()) {
      // Every sense has exactly p, c, e and m, in that order.
      ASSERT_EQ(keysOf(s), senseKeys) << id;
      EXPECT_TRUE(isStringArray(s["p"]) && !s["p"].Empty()) << id;
      // c holds at most three glosses and may be empty; p and e may not be empty.
      EXPECT_TRUE(isStringArray(s["c"]) && s["c"].Size() <= 3) << id;
      EXPECT_TRUE(isStringArray(s["e"]) && !s["e"].Empty()) << id;
      EXPECT_TRUE(isStringArray(s["m"])) << id;
      if (s["c"].IsArray()) {
        EXPECT_TRUE(allOf(s["c"], isChineseGlossChar)) << id;
      }
      // Counts entries whose first sense has at least one Chinese gloss; the bool adds 0 or 1.
      if (firstSense) firstWithChinese += s["c"].IsArray() && !s["c"].Empty();
      if (firstSense && !s["p"].Empty()) {
        std::string p0 = s["p"][0].GetString();
        // The first sense may not lead with vi or vt.
        EXPECT_TRUE(p0 != "vi" && p0 != "vt") << id;
      }
      firstSense = false;
    }
    if (e.HasMember("x")) {
      ASSERT_TRUE(e["x"].IsArray()) << id;
      EXPECT_FALSE(e["x"].Empty()) << id;
      for (auto& x : e["x"].GetArray()) {
        auto xk = keysOf(x);
        // Each example has j, z, s and optionally r, in that order, all non-empty strings.
        ASSERT_TRUE(xk == (std::vector<std::string>{"j", "z", "s"}) ||
                    xk == (std::vector<std::string>{"j", "z", "s", "r"}))
            << id;
        for (auto& key : xk) ASSERT_TRUE(x[key.c_str()].IsString() && x[key.c_str()].GetStringLength() > 0) << id;
        std::size_t chars = veltori::codePointCount(x["j"].GetString());
        // j is 8 to 40 code points long.
        EXPECT_TRUE(chars >= 8 && chars <= 40) << id << " " << x["j"].GetString();
        EXPECT_STRNE(x["s"].GetString(), "t") << id;  // "t" would claim Tatoeba
        EXPECT_FALSE(hasKana(x["z"].GetString())) << id;
        if (x.HasMember("r")) {  // a reading leaves no kanji unread
          for (char32_t cp : veltori::decodeUtf8(x["r"].GetString())) EXPECT_FALSE(isHanzi(cp)) << id;
        }
        // A Japanese sentence may be used once in the whole file, not just once per entry.
        EXPECT_TRUE(sentences.insert(x["j"].GetString()).second) << "sentence repeats: " << x["j"].GetString();
      }
    }
    ASSERT_TRUE(e["w"].IsInt());
    std::string t = e.HasMember("t") ? e["t"].GetString() : "";
    // An absent t looks up the empty string; an unknown t fails.
    ASSERT_TRUE(weightOfLevel().count(t)) << id << " " << t;
    EXPECT_EQ(e["w"].GetInt(), weightOfLevel().at(t)) << id;
  }
  // Most first senses carry Chinese: a floor against a broken matcher.
  EXPECT_GE(static_cast<double>(firstWithChinese), 0.90 * doc["entries"].Size());
}

TEST(WordFile, SortedByWeightThenId) {
  const auto& entries = load("jmdict-lite.json").doc["entries"];
  // Checking neighbouring pairs is enough: w falls strictly, or stays equal with i rising, so
  // equal weights are ordered by id.
  for (rapidjson::SizeType n = 1; n < entries.Size(); ++n) {
    int wa = entries[n - 1]["w"].GetInt(), wb = entries[n]["w"].GetInt();
    long long ia = entries[n - 1]["i"].GetInt64(), ib = entries[n]["i"].GetInt64();
    ASSERT_TRUE(wa > wb || (wa == wb && ia < ib)) << "at index " << n;
  }
}

// JMdict numbers come from the JLPT lists: each belongs to a row that names
// one of the entry's readings, at the entry's level or a harder one. Other ids lie above them.
TEST(WordFile, JmdictIdsAreTheJlptListNumbers) {
  auto rows = jlptBySeq();
  ASSERT_FALSE(rows.empty()) << "JLPT lists not found in " << JLPT_DIR;
  int jmdictIds = 0;
  for (auto& e : load("jmdict-lite.json").doc["entries"].GetArray()) {
    long long id = e["i"].GetInt64();
    // Ids from 10000000 up are content ids, the range contentId produces; only lower ones are list
    // numbers.
    if (id >= 10000000) continue;
    ++jmdictIds;
    ASSERT_TRUE(e.HasMember("t")) << id;
    // t reads N followed by a digit, so character 1 gives the level: N3 gives 3.
    int level = std::string(e["t"].GetString())[1] - '0';
    // Takes every row carrying this number, across all levels.
    auto [from, to] = rows.equal_range(id);
    ASSERT_NE(from, to) << "id " << id << " is not in the JLPT lists";
    bool found = false;
    for (auto it = from; it != to && !found; ++it) {
      const JlptRow& row = it->second;
      std::string kana = veltori::toHiragana(row.kana);
      // と is three bytes in UTF-8, hence the three-byte cut.
      std::string adverbStem = kana.ends_with("と") ? kana.substr(0, kana.size() - 3) : kana;  // さっさと: さっさ
      bool readingOk = false;
      for (auto& r : e["r"].GetArray()) {
        std::string reading = veltori::toHiragana(r.GetString());
        // Both sides are turned into hiragana, so a katakana reading matches a hiragana row.
        readingOk |= reading == kana || reading == adverbStem;
      }
      // For an N3 entry, rows of levels 1, 2 and 3 qualify.
      found = readingOk && row.level <= level;
    }
    EXPECT_TRUE(found) << "id " << id << " does not match its JLPT row";
  }
  EXPECT_GT(jmdictIds, 0);
}

TEST(WordFile, KnownWords) {
  std::map<std::string, const rapidjson::Value*> byHead;
  for (auto& e : load("jmdict-lite.json").doc["entries"].GetArray()) {
    // The head is the first written form, or the first reading for kana-only entries; emplace
    // keeps the first entry when two share a head.
    std::string head = e["k"].Empty() ? e["r"][0].GetString() : e["k"][0].GetString();
    byHead.emplace(head, &e);
  }
  struct Case {
    const char* head;
    const char* reading;
    const char* level;
  };
  for (auto c : {Case{"食べる", "たべる", "N5"}, Case{"迚も", "とても", "N5"}, Case{"勉強", "べんきょう", "N5"},
                 Case{"手紙", "てがみ", "N5"}}) {
    ASSERT_TRUE(byHead.count(c.head)) << c.head;
    const auto& e = *byHead[c.head];
    EXPECT_EQ(std::string(e["r"][0].GetString()), c.reading) << c.head;
    ASSERT_TRUE(e.HasMember("t")) << c.head;
    EXPECT_EQ(std::string(e["t"].GetString()), c.level) << c.head;
  }
}

// Reads a tab-separated fixture, skipping empty lines and lines starting with #. Every other line
// gives one column per tab plus one, so an empty column stays in place. A missing file yields no
// rows.
std::vector<std::vector<std::string>> fixtureRows(const std::string& name) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols(1);
    for (char ch : line) {
      if (ch == '\t')
        cols.emplace_back();
      else
        cols.back() += ch;
    }
    rows.push_back(std::move(cols));
  }
  return rows;
}

// The pointers point into the cached document and stay valid for the whole run, since the cache is
// static.
std::map<long long, const rapidjson::Value*> entriesById() {
  std::map<long long, const rapidjson::Value*> byId;
  for (auto& e : load("jmdict-lite.json").doc["entries"].GetArray()) byId.emplace(e["i"].GetInt64(), &e);
  return byId;
}

bool holds(const rapidjson::Value& list, const std::string& item) {
  for (auto& v : list.GetArray())
    if (item == v.GetString()) return true;
  return false;
}

// The headword of a JLPT word is the list's spelling wherever that is one of
// its written forms, except for the dated spellings some rows keep (listed in
// the fixture, which must not go stale either).
TEST(WordFile, JlptSpellingIsTheHeadword) {
  std::map<long long, std::pair<std::string, std::string>> dated;
  for (auto& row : fixtureRows("jlpt-dated-spellings.tsv")) {
    ASSERT_EQ(row.size(), 3u);
    dated[std::stoll(row[0])] = {row[1], row[2]};
  }
  ASSERT_FALSE(dated.empty());
  auto rows = jlptBySeq();
  int several = 0, listSpellingFirst = 0;
  std::set<long long> datedSeen;
  for (auto& e : load("jmdict-lite.json").doc["entries"].GetArray()) {
    long long id = e["i"].GetInt64();
    // Only list-numbered entries with two or more written forms have a choice of headword.
    if (id >= 10000000 || e["k"].Size() < 2) continue;
    int level = std::string(e["t"].GetString())[1] - '0';
    std::vector<std::string> listed;
    auto [from, to] = rows.equal_range(id);
    for (auto it = from; it != to; ++it)
      if (it->second.level == level && holds(e["k"], it->second.kanji)) listed.push_back(it->second.kanji);
    if (listed.empty()) continue;
    ++several;
    std::string head = e["k"][0].GetString();
    if (std::find(listed.begin(), listed.end(), head) != listed.end()) {
      ++listSpellingFirst;
      // If the list spelling already leads, the fixture must not still list the entry.
      EXPECT_FALSE(dated.count(id)) << id << " " << head << " is no longer dated";
      continue;
    }
    ASSERT_TRUE(dated.count(id)) << id << ": headword " << head << ", the list writes " << listed[0];
    // A fixture row holds the id, the list spelling and the headword.
    EXPECT_EQ(dated[id], std::make_pair(listed[0], head)) << id;
    datedSeen.insert(id);
  }
  // Every fixture row must have been met, so a row for an entry that changed makes the test fail.
  EXPECT_EQ(datedSeen.size(), dated.size()) << "stale rows in jlpt-dated-spellings.tsv";
  // This uses integer division: with 25 such entries, 25 * 9 / 10 is 22, so at least 23 must lead
  // with the list spelling.
  EXPECT_GT(listSpellingFirst, several * 9 / 10);
}

// Computes a 64-bit FNV-1a hash over the written form, the 0x1f separator and the reading, reduced
// to 10000000 through 99999999. A kana-only entry hashes an empty written form, so its key starts
// with the separator.
std::int64_t contentId(const std::string& written, const std::string& reading) {
  std::string key = written + '\x1f' + reading;
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a, as the data build
  for (char ch : key) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ull;
  }
  return 10000000 + static_cast<std::int64_t>(h % 90000000ull);
}

// Favorites and review records hold ids, so the display order of k and r
// must not change them: every content id is the hash of one of the entry's
// written forms and readings (a few collisions move up by one or two), and
// the entries whose first forms moved keep the id of their former first forms.
TEST(WordFile, IdsSurviveTheDisplayOrder) {
  auto byId = entriesById();
  for (auto& [id, e] : byId) {
    if (id < 10000000) continue;
    bool found = false;
    std::vector<std::string> ks;
    for (auto& k : (*e)["k"].GetArray()) ks.emplace_back(k.GetString());
    if (ks.empty()) ks.emplace_back();
    for (auto& k : ks)
      for (auto& r : (*e)["r"].GetArray()) {
        std::int64_t h = contentId(k, r.GetString());
        // An id passes if some written form and reading hash to it or to at most three below it,
        // which allows for collisions pushed upwards. h <= id keeps the subtraction from going
        // negative.
        found |= h <= id && id - h <= 3;
      }
    EXPECT_TRUE(found) << id << " is not the content id of its forms";
  }
  auto moved = fixtureRows("ids-before-display-order.tsv");
  ASSERT_GT(moved.size(), 100u);
  for (auto& row : moved) {
    ASSERT_EQ(row.size(), 3u);
    long long id = std::stoll(row[0]);
    ASSERT_TRUE(byId.count(id)) << "entry " << id << " is gone";
    const auto& e = *byId[id];
    // An empty written column means the entry has no written forms.
    EXPECT_TRUE(row[1].empty() ? e["k"].Empty() : holds(e["k"], row[1])) << id;
    EXPECT_TRUE(holds(e["r"], row[2])) << id;
    // List-numbered ids are not hashes, so only content ids are checked against their former first
    // forms.
    if (id >= 10000000) {
      EXPECT_LE(id - contentId(row[1], row[2]), 3) << id;
    }
  }
}

}  // namespace
