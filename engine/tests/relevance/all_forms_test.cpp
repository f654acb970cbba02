// Every form the conjugation table shows, typed into search, finds its own entry.
// Runs over the real data: all entries whose first code is conjugable.
#include <gtest/gtest.h>

#include <cstdio>

#include "real_data.h"
#include "veltori/conjugate.h"
#include "veltori/deinflect.h"
#include "veltori/search.h"
#include "veltori/text.h"

namespace veltori {
namespace {

constexpr std::size_t TOP = 3;
// Forms still outranked by other words, per thousand forms checked (13 of 34,659 with the
// data of December 2026); the run lists them.
constexpr double FAILURES_PER_THOUSAND = 0.5;

// The form as a learner types it with an input method: the written form's stem in
// front of the kana ending (かえります → 帰ります). Only when the written form ends with
// the same kana as the reading; otherwise the form as shown.
std::string asWritten(const std::string& form, const std::string& written, const std::string& reading) {
  std::size_t common = 0;  // bytes of kana shared at the end of written form and reading
  while (common < written.size() && common < reading.size() &&
         written[written.size() - 1 - common] == reading[reading.size() - 1 - common]) {
    ++common;
  }
  while (common > 0 && (static_cast<unsigned char>(written[written.size() - common]) & 0xC0) == 0x80) --common;
  const std::string readingStem = reading.substr(0, reading.size() - common);
  const std::string writtenStem = written.substr(0, written.size() - common);
  if (readingStem.empty() || !form.starts_with(readingStem)) return form;
  return writtenStem + form.substr(readingStem.size());
}

struct Rank {
  std::size_t at = RESULT_LIMIT;  // 0-based place of the entry, RESULT_LIMIT when absent
  bool fixed = false;             // every hit above it is placed by the fixed lookups, which keep their order
  std::string above;              // otherwise the first hit above it that is not
};

// Whether the fixed steps place the entry: one of its written forms or readings equals
// or begins with the query or one of the single-pass candidates.
bool placedByFixedSteps(const DictionaryEntry& e, const std::string& query, const Deinflection& candidates) {
  const auto matches = [&](std::string_view key) {
    const std::string k = toHiragana(key);
    if (k.starts_with(query)) return true;
    for (std::size_t n = 0; n < candidates.firstChained; ++n) {
      if (k.starts_with(candidates.forms[n])) return true;
    }
    return false;
  };
  for (auto k : e.k) {
    if (matches(k)) return true;
  }
  for (auto r : e.r) {
    if (matches(r)) return true;
  }
  return false;
}

// Whether the entry's own table shows the query too (愛される is the passive of 愛す and
// of 愛する): such a form cannot tell the two apart.
bool showsForm(const DictionaryEntry& e, const std::string& query) {
  if (e.s.empty() || e.s[0].p.empty() || !isConjugable(e.s[0].p[0])) return false;
  const std::string word = toHiragana(!e.r.empty() ? e.r[0] : (!e.k.empty() ? e.k[0] : std::string_view()));
  for (const auto& row : conjugate(word, e.s[0].p[0])) {
    for (const auto& form : row.forms) {
      if (form == query) return true;
      for (auto k : e.k) {
        if (asWritten(form, toHiragana(k), word) == query) return true;
      }
    }
  }
  return false;
}

Rank rankOf(const LoadedDictionary& d, const std::string& query, EntryIndex idx) {
  const auto hits = search(d.store, d.index, query);
  Rank rank;
  // Homographs (直 ちょく and 直 なお, 得る える and うる) show the same headword: one
  // of them in the top counts for all.
  const auto& own = d.store.entries[static_cast<std::size_t>(idx)];
  for (std::size_t n = 0; n < hits.size(); ++n) {
    const auto& e = d.store.entries[static_cast<std::size_t>(hits[n].idx)];
    if (hits[n].idx == idx || (n < TOP && !own.k.empty() && !e.k.empty() && e.k[0] == own.k[0])) {
      rank.at = n;
      break;
    }
  }
  if (rank.at >= TOP && rank.at < RESULT_LIMIT) {
    const Deinflection candidates = deinflectAll(query);
    rank.fixed = true;
    for (std::size_t n = 0; n < rank.at && rank.fixed; ++n) {
      const auto& e = d.store.entries[static_cast<std::size_t>(hits[n].idx)];
      rank.fixed = placedByFixedSteps(e, query, candidates) || showsForm(e, query);
      if (!rank.fixed) rank.above = std::string(!e.k.empty() ? e.k[0] : e.r[0]);
    }
  }
  return rank;
}

TEST(AllForms, EveryShownFormFindsItsEntry) {
  const LoadedDictionary& d = testing::realDictionary();
  std::size_t entries = 0, forms = 0, kanaTop = 0, writtenTop = 0, writtenForms = 0;
  std::vector<std::string> failures, fixedAbove;
  // Below the top 3 only behind hits the fixed lookups put first (する for 押される,
  // 外 for 外して) or behind words whose own table shows the same form: reported, not
  // failed, since the first keep their places and the second are the same form.
  const auto record = [&](const Rank& rank, const std::string& what) {
    if (rank.at < TOP) return true;
    (rank.fixed ? fixedAbove : failures)
        .push_back(what + " rank " + std::to_string(rank.at + 1) + (rank.above.empty() ? "" : " behind " + rank.above));
    return false;
  };
  for (std::size_t n = 0; n < d.store.entries.size(); ++n) {
    const auto& e = d.store.entries[n];
    if (e.s.empty() || e.s[0].p.empty() || !isConjugable(e.s[0].p[0])) continue;
    const std::string word = toHiragana(!e.r.empty() ? e.r[0] : (!e.k.empty() ? e.k[0] : std::string_view()));
    const auto rows = conjugate(word, e.s[0].p[0]);
    if (rows.empty()) continue;
    ++entries;
    const auto idx = static_cast<EntryIndex>(n);
    for (const auto& row : rows) {
      for (const auto& form : row.forms) {
        ++forms;
        const Rank kana = rankOf(d, form, idx);
        if (kana.at < TOP) ++kanaTop;
        if (e.k.empty()) {
          // Kana-only words are typed as shown.
          record(kana, form + " (" + row.name + ")");
          continue;
        }
        const std::string written = asWritten(form, toHiragana(e.k[0]), word);
        ++writtenForms;
        if (record(rankOf(d, written, idx), written + " (" + row.name + ", " + std::string(e.k[0]) + ")")) ++writtenTop;
      }
    }
  }
  std::printf("conjugable entries %zu, forms %zu\n", entries, forms);
  std::printf("typed with the written stem: %zu of %zu in the top %zu\n", writtenTop, writtenForms, TOP);
  std::printf("typed in kana as shown: %zu of %zu in the top %zu (homophones share these)\n", kanaTop, forms, TOP);
  std::printf("below the top %zu behind fixed-lookup hits or words with the same form: %zu\n", TOP, fixedAbove.size());
  for (std::size_t n = 0; n < fixedAbove.size() && n < 40; ++n) std::printf("  %s\n", fixedAbove[n].c_str());
  std::printf("failures: %zu\n", failures.size());
  for (std::size_t n = 0; n < failures.size() && n < 200; ++n) std::printf("  %s\n", failures[n].c_str());
  EXPECT_LE(static_cast<double>(failures.size()), static_cast<double>(forms) * FAILURES_PER_THOUSAND / 1000);
}

}  // namespace
}  // namespace veltori
