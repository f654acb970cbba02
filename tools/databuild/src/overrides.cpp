#include "overrides.h"

#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "io.h"

namespace databuild {

namespace {

std::runtime_error rowError(int line, const std::string& what) {
  return std::runtime_error("gloss overrides, line " + std::to_string(line) + ": " + what);
}

std::int64_t parseId(std::string_view s, int line) {
  if (s.empty() || s.size() > 12) throw rowError(line, "bad id");
  std::int64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') throw rowError(line, "bad id");
    v = v * 10 + (ch - '0');
  }
  return v;
}

}  // namespace

std::vector<GlossOverride> parseGlossOverrides(std::string_view text) {
  std::vector<GlossOverride> rows;
  std::unordered_set<std::int64_t> seen;
  int lineNo = 0;
  for (auto line : splitLines(text)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    auto cols = split(line, '\t');
    if (cols.size() != 4) throw rowError(lineNo, "expected 4 tab-separated columns");
    GlossOverride row;
    row.line = lineNo;
    row.id = parseId(cols[0], lineNo);
    row.written = std::string(cols[1]);
    row.reading = std::string(cols[2]);
    if (row.reading.empty()) throw rowError(lineNo, "empty reading");
    for (auto g : split(cols[3], '|')) {
      if (g.empty()) throw rowError(lineNo, "empty gloss");
      row.glosses.emplace_back(g);
    }
    if (row.glosses.size() > 3) throw rowError(lineNo, "more than three glosses");
    if (!seen.insert(row.id).second) throw rowError(lineNo, "id " + std::to_string(row.id) + " listed twice");
    rows.push_back(std::move(row));
  }
  return rows;
}

OverrideStats applyGlossOverrides(std::vector<Entry>& entries, const std::vector<GlossOverride>& rows) {
  std::unordered_map<std::int64_t, Entry*> byId;
  byId.reserve(entries.size());
  for (auto& e : entries) byId.emplace(e.i, &e);
  OverrideStats stats;
  for (auto& row : rows) {
    auto it = byId.find(row.id);
    if (it == byId.end()) throw rowError(row.line, "no entry has id " + std::to_string(row.id));
    Entry& e = *it->second;
    std::string written = e.k.empty() ? std::string() : e.k.front();
    if (written != row.written || e.r.empty() || e.r.front() != row.reading)
      throw rowError(row.line, "entry " + std::to_string(row.id) + " is now " + written + " " +
                                   (e.r.empty() ? std::string() : e.r.front()));
    if (e.s.empty()) throw rowError(row.line, "entry " + std::to_string(row.id) + " has no senses");
    stats.filledEmpty += e.s.front().c.empty();
    e.s.front().c = row.glosses;
    ++stats.applied;
  }
  return stats;
}

}  // namespace databuild
