#include <gtest/gtest.h>

#include <algorithm>

#include "veltori/deinflect.h"

namespace veltori {
namespace {

struct Case {
  const char* query;
  std::vector<std::string> expected;
};

// The single rule pass: its candidates come first, complete and in this order.
TEST(Deinflect, CandidatesInOrder) {
  const std::vector<Case> cases = {
      {"たべました", {"たべる", "たべまする", "たべま", "たべましる", "たべます"}},
      {"かいました", {"かいる", "かう", "かいまする", "かいま", "かいましる", "かいます"}},
      {"かって", {"かっる", "かう", "かく", "かつ", "かる", "かむ", "かぶ", "かっつ"}},
      {"よんだ", {"よんる", "よむ", "よぶ", "よぬ"}},
      {"およいだ", {"およいる", "およう", "およく", "およぐ"}},
      {"かいた", {"かいる", "かう", "かく"}},
      {"した", {"する", "しる", "す"}},
      {"きた", {"来る", "くる", "きる", "く"}},
      {"来た", {"来る", "くる"}},
      {"来ます", {"来る"}},
      {"こない", {"こる", "くる", "来る"}},
      {"くれば", {"くる", "来る"}},
      {"たべれば", {"たべる", "たぶ"}},
      {"かけば", {"かく", "かい"}},
      {"たかかった", {"たかかっる", "たかかう", "たかかく", "たかかつ", "たかかる", "たかかむ", "たかかぶ", "たかい"}},
      {"たかそう", {"たかい", "たかす", "たかる"}},
      {"なさすぎる", {"ない"}},
      {"たかすぎる", {}},
      {"しずかだった",
       {"しずか", "しずかだっる", "しずかだう", "しずかだく", "しずかだつ", "しずかだる", "しずかだむ", "しずかだぶ"}},
      {"しずかな", {"しずか"}},
      {"雨に", {}},
      {"経済的に", {"経済", "経済的"}},
      {"べんきょうします", {"べんきょうしる", "べんきょうす", "べんきょうする", "べんきょう"}},
      {"かおう", {"かる"}},
      {"いらっしゃいませ", {"いらっしゃいる", "いらっしゃう", "いらっしゃいます"}},
      {"てています", {"てている", "ててう", "る", "う"}},
      {"持って来た", {"持って来る", "来る", "くる"}},
      {"見る", {}},
      {"かえる", {}},
      {"こい", {}},
      {"た", {}},
      {"", {}},
      {"  たべました\u3000", {"たべる", "たべまする", "たべま", "たべましる", "たべます"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const Deinflection all = deinflectAll(c.query);
    ASSERT_EQ(all.forms.size(), all.firstChained + all.steps.size());
    EXPECT_EQ(std::vector<std::string>(all.forms.begin(), all.forms.begin() + static_cast<std::ptrdiff_t>(all.firstChained)), c.expected);
  }
}

struct Chained {
  const char* query;
  const char* form;
  int steps;
};

// Stacked and colloquial endings reach the dictionary form after the single pass.
TEST(Deinflect, ChainedForms) {
  const Chained cases[] = {
      {"食べさせられた", "食べる", 3},   {"食べちゃった", "食べる", 3},     {"食べちゃう", "食べる", 2},
      {"読んでる", "読む", 2},           {"読んでた", "読む", 3},           {"行っておきます", "行く", 3},
      {"書いとく", "書く", 2},           {"飲んどいた", "飲む", 3},         {"忘れてしまった", "忘れる", 3},
      {"書かされた", "書く", 3},         {"食べたくなかった", "食べる", 3}, {"行かずに", "行く", 1},
      {"食べず", "食べる", 1},           {"行きましょう", "行く", 1},       {"行きませんでした", "行く", 1},
      {"勉強なさいます", "勉強", 5},     {"来なかった", "来る", 2},         {"こさせられた", "くる", 3},
      {"されなかった", "する", 3},       {"たかくなかった", "たかい", 2},   {"よかった", "いい", 1},
      {"かっこよくなかった", "かっこいい", 2}, {"しんじなかった", "しんずる", 2}, {"しずかじゃなかった", "しずか", 2},
      {"なさい", "なさる", 1},           {"あいせる", "あいする", 1},       {"とうて", "とう", 1},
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
  EXPECT_TRUE(deinflect("見る").empty());
}

}  // namespace
}  // namespace veltori

namespace veltori {
namespace {

// What each ending meant, from the dictionary form outwards.
TEST(Deinflect, ChainedLabels) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"食べさせられた", {"使役", "被动/可能", "过去"}},
      {"食べちゃった", {"て形", "完了", "过去"}},
      {"行かなかった", {"否定", "过去"}},
  };
  for (const auto& [query, labels] : cases) {
    SCOPED_TRACE(query);
    bool found = false;
    for (const auto& form : deinflectChained(query)) {
      if (form.form == "食べる" || form.form == "行く") {
        EXPECT_EQ(form.labels, labels);
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace veltori
