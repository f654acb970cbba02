// The learner query set: each query must bring its word within its top N. Prints the
// score per category and every miss; fails only below the threshold.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "real_data.h"
#include "veltori/search.h"
#include "veltori/store.h"

namespace veltori {
namespace {

// Just under the score the set reaches; raise it when relevance improves.
constexpr std::size_t PASS_THRESHOLD = 270;

struct Query {
  std::string category, text, expected;
  std::size_t top = 3;
};

std::vector<Query> readQueries() {
  std::ifstream in(std::string(VELTORI_QUERY_FILE));
  if (!in) throw std::runtime_error("missing learner query file");
  std::vector<Query> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Query q;
    std::string top;
    std::getline(fields, q.category, '\t');
    std::getline(fields, q.text, '\t');
    std::getline(fields, q.expected, '\t');
    std::getline(fields, top, '\t');
    q.top = top.empty() ? 3 : std::stoul(top);
    out.push_back(std::move(q));
  }
  return out;
}

bool names(const DictionaryEntry& e, std::string_view word) {
  for (auto k : e.k) {
    if (k == word) return true;
  }
  for (auto r : e.r) {
    if (r == word) return true;
  }
  return false;
}

TEST(LearnerQueries, ScoreAtLeastThreshold) {
  const LoadedDictionary& d = testing::realDictionary();
  const auto queries = readQueries();
  std::map<std::string, std::pair<std::size_t, std::size_t>> byCategory;  // passed, total
  std::size_t passed = 0;
  for (const auto& q : queries) {
    const auto hits = search(d.store, d.index, q.text);
    std::size_t rank = 0;
    while (rank < hits.size() && !names(d.store.entries[static_cast<std::size_t>(hits[rank].idx)], q.expected)) ++rank;
    // A single Chinese character asks for its kanji card (the search page shows it above
    // the hits); a word of that kanji in the top N counts too.
    const KanjiRecord* card = q.category == "character" ? kanjiRecord(d.store, q.text) : nullptr;
    const bool ok = rank < q.top || (card != nullptr && card->c == q.expected);
    auto& [good, total] = byCategory[q.category];
    ++total;
    if (ok) {
      ++good;
      ++passed;
      continue;
    }
    std::string top;
    for (std::size_t n = 0; n < hits.size() && n < 3; ++n) {
      const auto& e = d.store.entries[static_cast<std::size_t>(hits[n].idx)];
      top += std::string(n ? ", " : "") + std::string(!e.k.empty() ? e.k[0] : e.r[0]);
    }
    std::printf("miss %-10s %s → %s: %s (got %s)\n", q.category.c_str(), q.text.c_str(), q.expected.c_str(),
                rank < hits.size() ? ("rank " + std::to_string(rank + 1)).c_str() : "absent", top.c_str());
  }
  for (const auto& [category, counts] : byCategory) {
    std::printf("%-10s %zu/%zu\n", category.c_str(), counts.first, counts.second);
  }
  std::printf("learner queries: %zu/%zu\n", passed, queries.size());
  EXPECT_GE(passed, PASS_THRESHOLD);
}

}  // namespace
}  // namespace veltori
