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
