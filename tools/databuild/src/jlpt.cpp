/*
 * Reads the JLPT CSV lists into rows tagged with the level the caller passes; splitCsvLine splits
 * the fields and parseJlptCsv checks the rows.
 */
#include "jlpt.h"

#include <charconv>
#include <stdexcept>

#include "io.h"

namespace databuild {

std::vector<std::string> splitCsvLine(std::string_view line) {
  // Starting with one empty field means "" gives {""} and each comma adds one: a,"b,""c""" gives a
  // and b,"c".
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t n = 0; n < line.size(); ++n) {
    char ch = line[n];
    if (quoted) {
      if (ch == '"' && n + 1 < line.size() && line[n + 1] == '"') {
        fields.back() += '"';
        ++n;
      } else if (ch == '"') {
        quoted = false;
      } else {
        fields.back() += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  return fields;
}

std::vector<JlptRow> parseJlptCsv(std::string_view text, int level) {
  std::vector<JlptRow> rows;
  bool header = true;
  for (auto line : splitLines(text)) {
    // Only the first line can be a header, and only if it starts with jmdict_seq; otherwise that
    // line is read as data.
    if (header) {
      header = false;
      if (startsWith(line, "jmdict_seq")) continue;
    }
    if (line.empty()) continue;
    auto f = splitCsvLine(line);
    if (f.size() < 3) throw std::runtime_error("short JLPT row: " + std::string(line));
    JlptRow row;
    // An empty number leaves seq at 0; otherwise the whole field must parse.
    if (!f[0].empty()) {
      auto [p, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), row.seq);
      if (ec != std::errc() || p != f[0].data() + f[0].size()) throw std::runtime_error("bad JLPT number: " + f[0]);
    }
    row.kana = f[1];
    row.kanji = f[2];
    if (f.size() > 3) row.english = f[3];
    row.level = level;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace databuild
