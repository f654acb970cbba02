/*
 * Tests the word pipeline one stage at a time, on entries built from parsed lines or by hand.
 * groupEdictLines merges EDICT lines into entries, and applyFreeDict reorders readings, merges
 * variants, drops written forms equal to readings and marks common words. applyJlpt attaches list
 * numbers and levels, and assignContentIds gives ids that do not depend on input order.
 * selectEntries, sortEntries and wordFileJson write the file, and orderFormsForDisplay chooses the
 * first forms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "words.h"

namespace {

using namespace databuild;
using Strings = std::vector<std::string>;

// Parses each line with parseEdictLine, flags any line that fails to parse and keeps only those
// that parse.
std::vector<EdictLine> lines(std::initializer_list<const char*> texts) {
  std::vector<EdictLine> out;
  for (auto t : texts) {
    auto l = parseEdictLine(t);
    EXPECT_TRUE(l) << t;
    if (l) out.push_back(*l);
  }
  return out;
}

// Builds an entry with one sense holding the given English and parts of speech, noun by default;
// id, level and Chinese stay at their defaults.
Entry entry(Strings k, Strings r, Strings english, Strings pos = {"n"}) {
  Entry e;
  e.k = std::move(k);
  e.r = std::move(r);
  WordSense s;
  s.p = std::move(pos);
  s.e = std::move(english);
  e.s.push_back(s);
  return e;
}

TEST(Words, GroupsLinesBySensesAndSharedForms) {
  auto entries = groupEdictLines(lines({
      "食べる [たべる] /(v1,vt) to eat/(P)/",
      "喰べる [たべる] /(iK) (v1,vt) to eat/",
      "ＤＮＡ鑑定 [ディーエヌエーかんてい] /(n) DNA test/",
      "ＤＮＡ型鑑定 [ディーエヌエーがたかんてい] /(n) DNA test/",
      "行く [いく] /(v5k-s,vi) to go/(P)/",
      "行く [ゆく] /(v5k-s,vi) to go/(P)/",
  }));
  // Six lines give four entries. 食べる and 喰べる share reading and gloss, the two 行く lines share the
  // written form, and the DNA lines share only their gloss.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].k, (Strings{"食べる", "喰べる"}));
  EXPECT_EQ(entries[0].r, (Strings{"たべる"}));
  // The (P) on the first 食べる line makes the whole entry common.
  EXPECT_TRUE(entries[0].common);
  EXPECT_EQ(entries[1].k, (Strings{"ＤＮＡ鑑定"}));  // equal glosses, nothing shared: two words
  EXPECT_EQ(entries[2].k, (Strings{"ＤＮＡ型鑑定"}));
  EXPECT_EQ(entries[3].r, (Strings{"いく", "ゆく"}));
}

TEST(Words, FreeDictOrdersMergesAndMarksCommon) {
  std::vector<Entry> entries = {
      entry({"迚も"}, {"とっても", "とても"}, {"very"}, {"adv"}),
      entry({}, {"アウトゥルック"}, {"outlook"}),
      entry({}, {"アウトルック"}, {"outlook", "prospect"}),
      entry({"大丈夫"}, {"だいじょうぶ"}, {"safe"}),
      entry({"大丈夫"}, {"だいじょうふ"}, {"great man"}),
      entry({"生"}, {"なま"}, {"raw"}),
      entry({"生"}, {"なま"}, {"live broadcast"}),
  };
  // Before merging, the 大丈夫/だいじょうぶ entry already holds the great man sense of the next entry.
  entries[3].s.push_back(entries[4].s[0]);
  std::vector<FreeDictEntry> fd(5);
  fd[0].forms = {"迚も", "とても", "とっても"};
  fd[0].common = true;
  fd[1].forms = {"アウトルック", "アウトゥルック"};
  fd[2].forms = {"大丈夫", "だいじょうぶ", "だいじょうふ"};
  fd[3].forms = {"生", "なま"};
  fd[3].text = "raw, uncooked";
  fd[4].forms = {"生", "なま"};
  fd[4].text = "live (broadcast)";
  auto stats = applyFreeDict(entries, fd);
  // Two merges take seven entries to five: アウトゥルック into アウトルック and だいじょうふ into だいじょうぶ. The two 生
  // entries stay apart because FreeDict lists them separately.
  EXPECT_EQ(stats.merged, 2);
  ASSERT_EQ(entries.size(), 5u);
  // Readings follow the FreeDict order, and the FreeDict common flag carries over.
  EXPECT_EQ(entries[0].r, (Strings{"とても", "とっても"}));
  EXPECT_TRUE(entries[0].common);
  EXPECT_EQ(entries[1].r, (Strings{"アウトルック", "アウトゥルック"}));
  EXPECT_EQ(entries[1].s.size(), 2u);  // "outlook" alone is not covered by "outlook, prospect"
  EXPECT_EQ(entries[2].r, (Strings{"だいじょうぶ", "だいじょうふ"}));
  EXPECT_EQ(entries[2].s.size(), 2u);      // "great man" was there already
  EXPECT_EQ(entries[3].s[0].e[0], "raw");  // homographs stay apart
  EXPECT_EQ(entries[4].s[0].e[0], "live broadcast");
}

TEST(Words, FreeDictDropsWrittenFormsThatAreReadings) {
  std::vector<Entry> entries = {entry({"うんこ", "運古"}, {"うんこ"}, {"poo"})};
  // Even with no FreeDict entries, a written form equal to a reading is removed.
  applyFreeDict(entries, {});
  EXPECT_EQ(entries[0].k, (Strings{"運古"}));
}

TEST(Words, JlptMatchingRules) {
  std::vector<Entry> entries = {
      entry({"居る"}, {"いる"}, {"to be", "to exist"}, {"v1", "vi"}),
      entry({"要る"}, {"いる"}, {"to need"}, {"v5r", "vi"}),
      entry({}, {"けち"}, {"stinginess", "miser"}),
      entry({"吝嗇"}, {"りんしょく"}, {"stinginess"}),
      entry({}, {"さっさ"}, {"quickly"}, {"adv-to", "adv"}),
      entry({"加留多"}, {"かるた"}, {"karuta"}),
      entry({"十"}, {"じゅう", "とお"}, {"ten"}),
      entry({"カメラ"}, {"カメラ"}, {"camera"}),
  };
  entries[7].k.clear();
  auto row = [](long long seq, const char* kana, const char* kanji, const char* en, int level) {
    JlptRow r;
    r.seq = seq;
    r.kana = kana;
    r.kanji = kanji;
    r.english = en;
    r.level = level;
    return r;
  };
  std::vector<JlptRow> rows = {
      row(1577980, "いる", "", "to need", 3),  // kana only: English decides
      row(1577985, "いる", "居る", "to be", 1),
      row(1577985, "いる", "居る", "to be, to exist", 5),  // easiest level wins
      row(1001230, "けち", "吝嗇", "stingy, miser", 1),    // form unknown under that reading: by reading
      row(1005190, "さっさと", "", "quickly", 2),
      row(1202410, "カルタ", "加留多", "playing cards", 1),
      row(1578150, "じゅう", "十", "ten", 5),
      row(1578150, "とお", "十", "ten", 5),  // a number goes to one entry only
      row(0, "カメラ", "", "camera", 4),
      row(1, "い", "依", "depending on", 1),  // matches nothing
  };
  // Traced through the rows: 要る wins the kana-only いる row by English overlap, and 居る takes the
  // easiest of its two levels. けち gets the 吝嗇 row by reading, さっさと matches さっさ, and カルタ matches
  // かるた through 加留多. The two 十 rows share one number.
  auto stats = applyJlpt(entries, rows);
  EXPECT_EQ(entries[0].i, 1577985);
  EXPECT_EQ(entries[0].level, 5);
  EXPECT_EQ(entries[1].i, 1577980);
  EXPECT_EQ(entries[1].level, 3);
  EXPECT_EQ(entries[2].i, 1001230);
  // 吝嗇 under りんしょく gets no level, since its row went to けち.
  EXPECT_EQ(entries[3].level, 0);
  EXPECT_EQ(entries[4].i, 1005190);
  EXPECT_EQ(entries[5].i, 1202410);
  EXPECT_EQ(entries[6].i, 1578150);
  // A row numbered 0 still sets the level but leaves the id at 0.
  EXPECT_EQ(entries[7].i, 0);
  EXPECT_EQ(entries[7].level, 4);
  // Rows that match no entry are reported as level, kana and kanji.
  EXPECT_EQ(stats.unmatched, (Strings{"N1 い 依"}));
}

TEST(Words, ContentIdsAreStableAndUnique) {
  std::vector<Entry> entries = {entry({"生"}, {"なま"}, {"raw"}), entry({"生"}, {"なま"}, {"live"}),
                                entry({}, {"けち"}, {"stingy"}), entry({"今"}, {"いま"}, {"now"})};
  // An entry flagged jmdictId keeps its given id.
  entries[3].i = 1188780;
  entries[3].jmdictId = true;
  auto first = entries;
  assignContentIds(first);
  auto shuffled = entries;
  std::mt19937 rng(7);
  // Ids must not depend on input order. Each entry is found again in the shuffled copy by its
  // English, which is distinct here, and must carry the same id.
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  assignContentIds(shuffled);
  for (auto& e : first) {
    auto same =
        std::find_if(shuffled.begin(), shuffled.end(), [&](const Entry& o) { return englishOf(o) == englishOf(e); });
    EXPECT_EQ(same->i, e.i) << englishOf(e);
    if (!e.jmdictId) {
      EXPECT_GE(e.i, CONTENT_ID_MIN);
      EXPECT_LE(e.i, CONTENT_ID_MAX);
    }
  }
  EXPECT_EQ(first[3].i, 1188780);
  EXPECT_NE(first[0].i, first[1].i);
  // The two 生 entries hash alike; one keeps the hash and the other gets a different id above it,
  // as the min shows.
  EXPECT_EQ(std::min(first[0].i, first[1].i), contentHashId(first[0]));
  EXPECT_EQ(first[2].i, contentHashId(first[2]));
}

TEST(Words, SelectionWeightsOrderAndLayout) {
  std::vector<Entry> entries = {entry({"甲"}, {"こう"}, {"a"}), entry({"乙"}, {"おつ"}, {"b"}),
                                entry({}, {"へい"}, {"c"}), entry({"丁"}, {"てい"}, {"say \"d\""})};
  entries[0].common = true;
  entries[0].i = 20000000;
  entries[1].level = 1;
  entries[1].i = 1000001;
  entries[2].i = 30000000;  // neither common nor levelled: dropped
  entries[3].level = 5;
  entries[3].i = 1000002;
  entries[3].s[0].c = {"丁"};
  entries[3].s[0].m = {"uk"};
  // selectEntries drops the entry that is neither common nor levelled. sortEntries orders by
  // weight, highest first, so N5 (46) comes before the common unlevelled entry (36) and N1 (32).
  auto kept = selectEntries(entries);
  sortEntries(kept);
  ASSERT_EQ(kept.size(), 3u);
  // Written keys follow i, k, r, s, w, t. t appears only for levelled entries, while c and m are
  // written even when empty.
  EXPECT_EQ(
      wordFileJson(kept, "SRC", "2026-01-02"),
      "{\"v\":1,\"src\":\"SRC\",\"updated\":\"2026-01-02\",\"entries\":["
      "{\"i\":1000002,\"k\":[\"丁\"],\"r\":[\"てい\"],\"s\":[{\"p\":[\"n\"],\"c\":[\"丁\"],\"e\":[\"say \\\"d\\\"\"],"
      "\"m\":[\"uk\"]}],\"w\":46,\"t\":\"N5\"},"
      "{\"i\":20000000,\"k\":[\"甲\"],\"r\":[\"こう\"],\"s\":[{\"p\":[\"n\"],\"c\":[],\"e\":[\"a\"],\"m\":[]}],\"w\":"
      "36},"
      "{\"i\":1000001,\"k\":[\"乙\"],\"r\":[\"おつ\"],\"s\":[{\"p\":[\"n\"],\"c\":[],\"e\":[\"b\"],\"m\":[]}],\"w\":32,"
      "\"t\":\"N1\"}]}");
  // weightOf maps levels 4, 3 and 2 to the weights between those already shown.
  EXPECT_EQ(weightOf(4), 42);
  EXPECT_EQ(weightOf(3), 38);
  EXPECT_EQ(weightOf(2), 34);
}

TEST(Words, EnglishOverlapIgnoresCaseAndStopWords) {
  // Case and the separators , and ; make no difference. The shared "to" does not count, as the 0
  // for to need against to be shows.
  EXPECT_EQ(englishOverlap("to exist, to live", "To Exist; to live (of animate objects)"), 2);
  EXPECT_EQ(englishOverlap("to need", "to be"), 0);
}

TEST(Words, DisplayOrderPutsTodaysSpellingFirst) {
  auto entries = groupEdictLines(lines({
      "明い [あかるい] /(io) (adj-i) light/",
      "明るい [あかるい] /(adj-i) light/(P)/",
      "１ [いち] /(num) one/",
      "一 [いち] /(num) one/",
      "大屋 [おおや] /(n) landlord/(P)/",
      "大家 [おおや] /(n) landlord/(P)/",
      "愛しい [うつくしい] /(adj-i) beautiful/",
      "美しい [うつくしい] /(adj-i) beautiful/(P)/",
      "良い [えい] /(ok) (adj-i) good/",
      "良い [よい] /(adj-i) good/(P)/",
  }));
  ASSERT_EQ(entries.size(), 5u);
  entries[2].jlptKanji = "大家";  // the list's spelling beats source order among common forms
  entries[2].jlptKana = "おおや";
  entries[0].jlptKanji = "明い";  // a list keeping an irregular spelling does not move it up
  orderFormsForDisplay(entries);
  // 明るい, the common spelling, goes first although the list writes 明い.
  EXPECT_EQ(entries[0].k, (Strings{"明るい", "明い"}));
  // 一 goes before the full-width １, 美しい before 愛しい, and よい before the (ok) reading えい.
  EXPECT_EQ(entries[1].k, (Strings{"一", "１"}));
  EXPECT_EQ(entries[2].k, (Strings{"大家", "大屋"}));
  EXPECT_EQ(entries[3].k, (Strings{"美しい", "愛しい"}));
  EXPECT_EQ(entries[4].r, (Strings{"よい", "えい"}));
}

}  // namespace
