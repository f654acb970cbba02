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

#include "veltori/utf8.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct Loaded {
  std::string bytes;
  rapidjson::Document doc;
};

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
  EXPECT_NE(f.bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(f.bytes.find('\n'), std::string::npos);
  EXPECT_EQ(f.bytes.rfind("{\"v\":1,\"src\":", 0), 0u);
  EXPECT_EQ(f.bytes.find("\\u"), std::string::npos);
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  f.doc.Accept(w);
  EXPECT_TRUE(std::string_view(sb.GetString(), sb.GetSize()) == f.bytes) << "layout differs from compact JSON";
}

void expectTopLevel(const rapidjson::Document& doc, const char* listKey) {
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"v", "src", "updated", listKey}));
  EXPECT_TRUE(doc["v"].IsInt() && doc["v"].GetInt() == 1);
  ASSERT_TRUE(doc["src"].IsString());
  EXPECT_GT(doc["src"].GetStringLength(), 0u);
  ASSERT_TRUE(doc["updated"].IsString());
  EXPECT_TRUE(std::regex_match(doc["updated"].GetString(), std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]")));
  ASSERT_TRUE(doc[listKey].IsArray());
}

bool allOf(const rapidjson::Value& arr, bool (*pred)(char32_t)) {
  for (auto& v : arr.GetArray()) {
    for (char32_t cp : veltori::decodeUtf8(v.GetString()))
      if (!pred(cp)) return false;
  }
  return true;
}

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
  const std::vector<std::string> optional = {"g", "j", "f"};
  std::set<std::string> chars;
  std::set<int> ranks;
  int lastRank = 0;
  bool unrankedSeen = false;
  std::set<int> radicals;
  for (auto& rec : doc["kanji"].GetArray()) {
    auto keys = keysOf(rec);
    ASSERT_GE(keys.size(), fixed.size());
    ASSERT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6), fixed);
    std::size_t opt = 0;
    for (std::size_t n = 6; n < keys.size(); ++n) {
      while (opt < optional.size() && optional[opt] != keys[n]) ++opt;
      ASSERT_LT(opt, optional.size()) << "unexpected or misordered key " << keys[n];
      ++opt;
    }
    std::string c = rec["c"].GetString();
    EXPECT_EQ(veltori::codePointCount(c), 1u) << c;
    EXPECT_TRUE(chars.insert(c).second) << "duplicate " << c;
    ASSERT_TRUE(isStringArray(rec["on"]) && isStringArray(rec["kun"]) && isStringArray(rec["m"])) << c;
    EXPECT_FALSE(rec["on"].Empty() && rec["kun"].Empty() && rec["m"].Empty()) << c;
    EXPECT_TRUE(allOf(rec["on"], [](char32_t cp) { return cp >= 0x30A0 && cp <= 0x30FF; })) << c;
    for (auto& k : rec["kun"].GetArray()) {
      std::string kun = k.GetString();
      EXPECT_EQ(kun.find_first_of(".-"), std::string::npos) << c;
    }
    ASSERT_TRUE(rec["s"].IsInt() && rec["rad"].IsInt());
    EXPECT_TRUE(rec["s"].GetInt() >= 1 && rec["s"].GetInt() <= 40) << c;
    EXPECT_TRUE(rec["rad"].GetInt() >= 1 && rec["rad"].GetInt() <= 214) << c;
    radicals.insert(rec["rad"].GetInt());
    if (rec.HasMember("g")) {
      int g = rec["g"].GetInt();
      EXPECT_TRUE((g >= 1 && g <= 6) || (g >= 8 && g <= 10)) << c;
    }
    if (rec.HasMember("j")) EXPECT_TRUE(rec["j"].GetInt() >= 1 && rec["j"].GetInt() <= 4) << c;
    if (rec.HasMember("f")) {
      int f = rec["f"].GetInt();
      EXPECT_FALSE(unrankedSeen) << "ranked record after unranked ones: " << c;
      EXPECT_GT(f, lastRank) << c;
      lastRank = f;
      EXPECT_TRUE(ranks.insert(f).second);
    } else {
      unrankedSeen = true;
    }
  }
  EXPECT_EQ(radicals.size(), 214u);
  EXPECT_TRUE(chars.count("日") && chars.count("𠮟")) << "common and non-BMP characters present";
}

}  // namespace
