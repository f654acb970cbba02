/*
 * Turns a dictd index and its data into entries. Each index line gives an offset and a length in
 * dictd's base-64 digits, and the set orders and dedupes those ranges. The first line of each
 * block is parsed as the headword line, and the rest is kept as text.
 */
#include "freedict.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "io.h"

namespace databuild {
namespace {

// Digits are most significant first, each worth its alphabet index: "BA" is 1*64 + 0 = 64. Any
// other character throws.
std::uint64_t dictdNumber(std::string_view s) {
  static const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint64_t v = 0;
  for (char ch : s) {
    std::size_t d = alphabet.find(ch);
    if (d == std::string_view::npos) throw std::runtime_error("bad dictd number " + std::string(s));
    v = v * 64 + d;
  }
  return v;
}

bool isCommonTag(std::string_view tag) {
  return tag == "ichi1" || tag == "news1" || tag == "spec1" || tag == "spec2" || tag == "gai1";
}

}  // namespace

FreeDictEntry parseFreeDictHead(std::string_view line) {
  FreeDictEntry e;
  std::size_t pos = 0;
  bool formCommon = false;
  // A bracketed tag marks the form that follows it: formCommon carries it to the next form and is
  // then reset, so a tag after the last form is dropped.
  while (pos < line.size()) {
    char ch = line[pos];
    if (ch == ' ' || ch == ',') {
      ++pos;
    } else if (ch == '[') {
      std::size_t close = line.find(']', pos);
      if (close == std::string_view::npos) break;
      if (isCommonTag(line.substr(pos + 1, close - pos - 1))) formCommon = true;
      pos = close + 1;
    } else if (ch == '(') {  // a note about the next form
      std::size_t close = line.find(')', pos);
      if (close == std::string_view::npos) break;
      pos = close + 1;
    } else {
      // A form runs to " /"; the pronunciation then sits between that slash and the next, and
      // scanning resumes after it. Without " /", the rest of the line is the last form.
      std::size_t end = line.find(" /", pos);
      std::string_view form = line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      if (!form.empty()) e.forms.emplace_back(form);
      if (formCommon) {
        e.common = true;
        if (!form.empty()) e.commonForms.emplace_back(form);
      }
      formCommon = false;
      if (end == std::string_view::npos) break;
      std::size_t ipaEnd = line.find('/', end + 2);  // skip the pronunciation
      if (ipaEnd == std::string_view::npos) break;
      pos = ipaEnd + 1;
    }
  }
  return e;
}

std::vector<FreeDictEntry> parseFreeDict(std::string_view index, std::string_view dict) {
  std::set<std::pair<std::uint64_t, std::uint64_t>> ranges;
  for (auto line : splitLines(index)) {
    auto cols = split(line, '\t');
    // Lines without three columns and the 00database metadata entries are skipped.
    if (cols.size() != 3 || startsWith(cols[0], "00database") || startsWith(cols[0], "00-database")) continue;
    ranges.emplace(dictdNumber(cols[1]), dictdNumber(cols[2]));
  }
  std::vector<FreeDictEntry> out;
  out.reserve(ranges.size());
  for (auto [off, len] : ranges) {
    if (off + len > dict.size()) throw std::runtime_error("FreeDict index points past the data");
    std::string_view block = dict.substr(off, len);
    std::size_t nl = block.find('\n');
    FreeDictEntry e = parseFreeDictHead(block.substr(0, nl));
    // A block whose headword line gives no form is dropped; one without a newline keeps empty
    // text.
    if (e.forms.empty()) continue;
    if (nl != std::string_view::npos) e.text = std::string(block.substr(nl + 1));
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace databuild
