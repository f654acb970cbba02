#include <gtest/gtest.h>

#include <algorithm>

#include "veltori/deinflect.h"

namespace veltori {
namespace {

struct Case {
  const char* query;
  std::vector<std::string> words;  // the real dictionary forms it stands for, in the order search tries them
};

// Each conjugated word reaches its dictionary forms, the likelier first. Candidates that
// name no word (たべまする) are no behaviour of their own and are not pinned.
TEST(Deinflect, ReachesTheDictionaryForms) {
  const std::vector<Case> cases = {
      {"たべました", {"たべる"}},
      {"かいました", {"かう"}},
      {"かって", {"かう", "かつ", "かる"}},
      {"よんだ", {"よむ", "よぶ"}},
      {"およいだ", {"およぐ"}},
      {"かいた", {"かく"}},
      {"した", {"する"}},
      {"きた", {"来る", "くる", "きる"}},
      {"来た", {"来る"}},
      {"来ます", {"来る"}},
      {"こない", {"くる", "来る"}},
      {"くれば", {"くる"}},
      {"たべれば", {"たべる"}},
      {"かけば", {"かく"}},
      {"たかかった", {"たかい"}},
      {"たかそう", {"たかい"}},
      {"なさすぎる", {"ない"}},
      {"しずかだった", {"しずか"}},
      {"しずかな", {"しずか"}},
      {"経済的に", {"経済", "経済的"}},
      {"べんきょうします", {"べんきょうする", "べんきょう"}},
      {"いらっしゃいませ", {"いらっしゃる"}},
      {"持って来た", {"持って来る", "来る"}},
      {"  たべました\u3000", {"たべる"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const Deinflection all = deinflectAll(c.query);
    ASSERT_EQ(all.forms.size(), all.firstChained + all.steps.size());
    auto from = all.forms.begin();
    for (const auto& word : c.words) {
      const auto at = std::find(from, all.forms.end(), word);
      ASSERT_NE(at, all.forms.end()) << word;
      from = at + 1;
    }
  }
  for (const char* plain : {"見る", "た", ""}) EXPECT_TRUE(deinflect(plain).empty()) << plain;
}

// One real word per single-pass rule, in rule order: the dictionary form it reaches and
// what the ending that first made that form means. おう has no row: its guesses (会おう →
// 会る) name no word, and 会う comes from the chained pass.
TEST(Deinflect, EachSinglePassRule) {
  struct RuleCase {
    const char* query;
    const char* form;
    std::string_view label;
  };
  const RuleCase cases[] = {
      {"静かじゃなくて", "静か", "否定"},
      {"学生ではなくて", "学生", "否定"},
      {"簡単じゃなかった", "簡単", "过去否定"},
      {"学生ではなかった", "学生", "过去否定"},
      {"静かじゃない", "静か", "否定"},
      {"本ではない", "本", "否定"},
      {"先生でした", "先生", "过去"},
      {"静かだった", "静か", "过去"},
      {"なさすぎる", "ない", "过度"},
      {"なさすぎ", "ない", "过度"},
      {"高そう", "高い", "样态"},
      {"食べませんでした", "食べる", "礼貌过去否定"},
      {"行かなければ", "行く", "否定假定"},
      {"食べなかった", "食べる", "过去否定"},
      {"書かなくて", "書く", "否定"},
      {"着きましたら", "着く", "礼貌条件"},
      {"食べました", "食べる", "礼貌过去"},
      {"書きません", "書く", "礼貌否定"},
      {"召し上がりませ", "召し上がる", "礼貌"},
      {"書きます", "書く", "礼貌"},
      {"食べさせて", "食べる", "使役"},
      {"食べさせる", "食べる", "使役"},
      {"書かせる", "書く", "使役"},
      {"書かれた", "書く", "被动过去"},
      {"食べれる", "食べる", "被动/可能"},
      {"食べられる", "食べる", "被动/可能"},
      {"食べたい", "食べる", "愿望"},
      {"行きたがる", "行く", "愿望"},
      {"書いたら", "書く", "条件"},
      {"食べたり", "食べる", "列举"},
      {"勉強しよう", "勉強する", "意志"},
      {"勉強します", "勉強する", "礼貌"},
      {"勉強しません", "勉強する", "礼貌否定"},
      {"勉強しなかった", "勉強する", "过去否定"},
      {"勉強しなくて", "勉強する", "否定"},
      {"勉強しない", "勉強する", "否定"},
      {"勉強して", "勉強する", "て形"},
      {"勉強した", "勉強する", "过去"},
      {"食べれば", "食べる", "假定"},
      {"書けば", "書く", "假定"},
      {"行きましょう", "行く", "礼貌意志"},
      {"食べよう", "食べる", "意志"},
      {"食べろ", "食べる", "命令"},
      {"食べない", "食べる", "否定"},
      {"食べています", "食べる", "进行"},
      {"読んでいます", "読む", "进行"},
      {"書いて", "書く", "て形"},
      {"待った", "待つ", "过去"},
      {"泳いだ", "泳ぐ", "过去"},
      {"遊んで", "遊ぶ", "て形"},
      {"高かった", "高い", "过去"},
      {"高くて", "高い", "て形"},
      {"高くない", "高い", "否定"},
      {"高くなかった", "高い", "过去否定"},
      {"早く", "早い", "副词"},
      {"経済的に", "経済", "副词"},
      {"静かな", "静か", "连体"},
      {"静かに", "静か", "副词"},
      {"持って来い", "来る", "命令"},
      {"持ってこい", "来る", "命令"},
      {"持って来た", "来る", "过去"},
      {"持って来て", "来る", "て形"},
      {"持って来ない", "来る", "否定"},
      {"持って来ます", "来る", "礼貌"},
      {"持って来れば", "来る", "假定"},
      {"持って来よう", "来る", "意志"},
      {"持ってきた", "来る", "过去"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto forms = deinflectSingle(c.query);
    const auto at = std::find_if(forms.begin(), forms.end(), [&](const RuleForm& f) { return f.form == c.form; });
    ASSERT_NE(at, forms.end());
    EXPECT_EQ(at->label, c.label);
  }
  // A single kana before な or に is a particle, not a noun.
  EXPECT_TRUE(deinflectSingle("はな").empty());
}

struct Chained {
  const char* query;
  const char* form;
  int steps;
};

// Stacked and colloquial endings reach the dictionary form after the single pass.
TEST(Deinflect, ChainedForms) {
  const Chained cases[] = {
      {"食べさせられた", "食べる", 3},
      {"食べちゃった", "食べる", 3},
      {"食べちゃう", "食べる", 2},
      {"読んでる", "読む", 2},
      {"読んでた", "読む", 3},
      {"行っておきます", "行く", 3},
      {"書いとく", "書く", 2},
      {"飲んどいた", "飲む", 3},
      {"忘れてしまった", "忘れる", 3},
      {"書かされた", "書く", 3},
      {"食べたくなかった", "食べる", 3},
      {"行かずに", "行く", 1},
      {"食べず", "食べる", 1},
      {"行きましょう", "行く", 1},
      {"行きませんでした", "行く", 1},
      {"勉強なさいます", "勉強", 5},
      {"来なかった", "来る", 2},
      {"こさせられた", "くる", 3},
      {"されなかった", "する", 3},
      {"たかくなかった", "たかい", 2},
      {"よかった", "いい", 1},
      {"かっこよくなかった", "かっこいい", 2},
      {"しんじなかった", "しんずる", 2},
      {"しずかじゃなかった", "しずか", 2},
      {"なさい", "なさる", 1},
      {"あいせる", "あいする", 1},
      {"とうて", "とう", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const Deinflection all = deinflectAll(c.query);
    const auto at = std::find(all.forms.begin(), all.forms.end(), c.form);
    ASSERT_NE(at, all.forms.end());
    const auto pos = static_cast<std::size_t>(at - all.forms.begin());
    if (pos >= all.firstChained) {
      EXPECT_EQ(all.steps[pos - all.firstChained], c.steps);
    }
  }
  // A rule follows another only when it accepts what that one produced: a past form
  // is not a verb that takes the past again.
  const auto forms = deinflect("食べたた");
  EXPECT_EQ(std::find(forms.begin(), forms.end(), "食べる"), forms.end());
}

}  // namespace
}  // namespace veltori

namespace veltori {
namespace {

// What each ending meant, from the dictionary form outwards.
TEST(Deinflect, ChainedLabels) {
  struct LabelCase {
    const char* query;
    const char* form;
    std::vector<std::string_view> labels;
  };
  const LabelCase cases[] = {
      {"食べさせられた", "食べる", {"使役", "被动/可能", "过去"}},
      {"食べちゃった", "食べる", {"て形", "完了", "过去"}},
      {"行かなかった", "行く", {"否定", "过去"}},
      {"撮らないでください", "撮る", {"否定", "て形", "请求"}},
      {"教えていただけます", "教える", {"て形", "授受", "可能", "礼貌"}},
      {"上がり続けている", "上がる", {"持续", "て形", "进行"}},
      {"読み始めた", "読む", {"开始", "过去"}},
      {"書き直す", "書く", {"重做"}},
      {"待ちください", "待つ", {"请求"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto forms = deinflectChained(c.query);
    const auto at = std::find_if(forms.begin(), forms.end(), [&](const ChainedForm& f) { return f.form == c.form; });
    ASSERT_NE(at, forms.end());
    EXPECT_EQ(at->labels, c.labels);
  }
}

}  // namespace
}  // namespace veltori
