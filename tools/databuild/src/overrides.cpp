/*
 * Reads the edited-gloss table into rows and applies them to the word entries by id.
 * parseGlossOverrides checks each row on its own and across rows, allowing one row per id and
 * sense, and throws naming the table line. applyGlossOverrides then checks each row against the
 * current entry's forms and sense count, and replaces that sense's Chinese glosses wholesale. Its
 * statistics count, separately for first and later senses, how many senses were edited and how
 * many had no Chinese before.
 */
#include "overrides.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "io.h"

namespace databuild {

namespace {

std::runtime_error rowError(int line, const std::string& what) {
  return std::runtime_error("gloss overrides, line " + std::to_string(line) + ": " + what);
}

// Accepts plain decimal digits only, with no sign or spaces, and at most 12 of them, so v stays
// below 10^12 and cannot overflow int64. For example "007" gives 7, while "" or "-1" throws "bad
// <what>".
std::int64_t parseNumber(std::string_view s, int line, const char* what) {
  if (s.empty() || s.size() > 12) throw rowError(line, std::string("bad ") + what);
  std::int64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') throw rowError(line, std::string("bad ") + what);
    v = v * 10 + (ch - '0');
  }
  return v;
}

}  // namespace

std::vector<GlossOverride> parseGlossOverrides(std::string_view text) {
  std::vector<GlossOverride> rows;
  // Keyed on (id, sense), so two rows editing the same sense of one entry are rejected even if
  // their forms differ.
  std::set<std::pair<std::int64_t, int>> seen;
  // Counts every line, including blank and comment lines, so the number in messages matches the
  // line in the file.
  int lineNo = 0;
  for (auto line : splitLines(text)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    auto cols = split(line, '\t');
    if (cols.size() != 5) throw rowError(lineNo, "expected 5 tab-separated columns");
    GlossOverride row;
    row.line = lineNo;
    row.id = parseNumber(cols[0], lineNo, "id");
    row.written = std::string(cols[1]);
    row.reading = std::string(cols[2]);
    if (row.reading.empty()) throw rowError(lineNo, "empty reading");
    const std::int64_t sense = parseNumber(cols[3], lineNo, "sense number");
    if (sense < 1 || sense > 1000) throw rowError(lineNo, "bad sense number");
    row.sense = static_cast<int>(sense);
    // Each gloss must be non-empty and distinct within the row; "a||b" is rejected at its empty
    // middle gloss.
    for (auto g : split(cols[4], '|')) {
      if (g.empty()) throw rowError(lineNo, "empty gloss");
      for (const auto& earlier : row.glosses)
        if (earlier == g) throw rowError(lineNo, "gloss " + std::string(g) + " listed twice");
      row.glosses.emplace_back(g);
    }
    // Checked only after all glosses are parsed, so a row with four distinct glosses fails here
    // rather than in the loop.
    if (row.glosses.size() > 3) throw rowError(lineNo, "more than three glosses");
    if (!seen.insert({row.id, row.sense}).second)
      throw rowError(lineNo, "id " + std::to_string(row.id) + " sense " + std::to_string(row.sense) + " listed twice");
    rows.push_back(std::move(row));
  }
  return rows;
}

OverrideStats applyGlossOverrides(std::vector<Entry>& entries, const std::vector<GlossOverride>& rows) {
  // Indexes entries by their final id; if two entries shared an id, emplace would keep the first.
  std::unordered_map<std::int64_t, Entry*> byId;
  byId.reserve(entries.size());
  for (auto& e : entries) byId.emplace(e.i, &e);
  OverrideStats stats;
  for (auto& row : rows) {
    auto it = byId.find(row.id);
    if (it == byId.end()) throw rowError(row.line, "no entry has id " + std::to_string(row.id));
    Entry& e = *it->second;
    // The row names one of the entry's written forms (none for a kana-only
    // word) and one of its readings: the order of forms may change, the word
    // may not.
    auto has = [](const std::vector<std::string>& v, const std::string& x) {
      return std::find(v.begin(), v.end(), x) != v.end();
    };
    // An empty written column matches only an entry with no written forms, so a kana-only row
    // cannot land on a word that gained a kanji spelling.
    bool writtenOk = row.written.empty() ? e.k.empty() : has(e.k, row.written);
    if (!writtenOk || !has(e.r, row.reading))
      throw rowError(row.line, "entry " + std::to_string(row.id) + " is now " +
                                   (e.k.empty() ? std::string() : e.k.front()) + " " +
                                   (e.r.empty() ? std::string() : e.r.front()));
    // Senses are 1-based; the parser already guarantees at least 1, so only the upper bound is
    // checked here.
    if (static_cast<std::size_t>(row.sense) > e.s.size())
      throw rowError(row.line, "entry " + std::to_string(row.id) + " has no sense " + std::to_string(row.sense));
    WordSense& sense = e.s[static_cast<std::size_t>(row.sense) - 1];
    (row.sense == 1 ? stats.firstSensesFilled : stats.laterSensesFilled) += sense.c.empty();
    ++(row.sense == 1 ? stats.firstSenses : stats.laterSenses);
    sense.c = row.glosses;
  }
  return stats;
}

}  // namespace databuild
