// The sentence set: word boundaries and dictionary forms a reader expects. Prints the
// share of words right and each sentence that differs; fails only below the threshold.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "real_data.h"
#include "veltori/segment.h"
#include "veltori/text.h"

namespace veltori {
namespace {

// The share a reader needs; the set itself reaches more.
constexpr double RIGHT_THRESHOLD = 0.95;

bool names(const DictionaryEntry& e, std::string_view word) {
  for (auto k : e.k) {
    if (k == word) return true;
  }
  for (auto r : e.r) {
    if (r == word || toHiragana(r) == toHiragana(word)) return true;
  }
  return false;
}

TEST(Sentences, ShareOfWordsRight) {
  const LoadedDictionary& d = testing::realDictionary();
  std::ifstream in(std::string(VELTORI_SENTENCE_FILE));
  ASSERT_TRUE(in) << "missing sentence file";
  std::size_t words = 0, right = 0, sentences = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, sentence, expected;
    std::getline(fields, kind, '\t');
    std::getline(fields, sentence, '\t');
    std::getline(fields, expected, '\t');
    ++sentences;
    const auto tokens = segment(d.store, d.index, sentence);
    std::string got;
    for (const auto& t : tokens) got += (got.empty() ? "" : "|") + t.text + (t.base.empty() ? "" : "=" + t.base);
    std::istringstream parts(expected);
    std::string part;
    std::size_t offset = 0;  // bytes into the sentence
    bool all = true;
    while (std::getline(parts, part, '|')) {
      const std::size_t eq = part.find('=');
      const std::string text = part.substr(0, eq);
      const std::string form = eq == std::string::npos ? "" : part.substr(eq + 1);
      ++words;
      std::size_t at = 0;  // bytes of the tokens before the one starting at `offset`
      const SegmentToken* match = nullptr;
      for (const auto& t : tokens) {
        if (at == offset && t.text == text) match = &t;
        at += t.text.size();
      }
      bool ok = match != nullptr;
      if (ok && !form.empty()) {
        ok = match->base == toHiragana(form) ||
             (match->idx >= 0 && names(d.store.entries[static_cast<std::size_t>(match->idx)], form));
        for (EntryIndex alt : match ? match->alternatives : std::vector<EntryIndex>{}) {
          ok = ok || names(d.store.entries[static_cast<std::size_t>(alt)], form);
        }
      }
      right += ok ? 1 : 0;
      all = all && ok;
      offset += text.size();
    }
    if (!all) std::printf("%-12s expected %s\n             got      %s\n", kind.c_str(), expected.c_str(), got.c_str());
  }
  const double share = words ? static_cast<double>(right) / static_cast<double>(words) : 0;
  std::printf("sentences %zu, words right %zu of %zu (%.1f%%)\n", sentences, right, words, share * 100);
  EXPECT_GE(share, RIGHT_THRESHOLD);
}

}  // namespace
}  // namespace veltori
