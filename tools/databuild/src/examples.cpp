/*
 * Checks and attaches the project's example sentences: parseExampleFile turns TSV text into rows,
 * checkExamples reports every problem with them against the entries, addExamples appends rows to
 * entries by id, and addExampleReadings then fills readings of examples already attached.
 * sentenceUsesEntry does the hard part, matching a sentence to an entry directly or through up to
 * two deinflection steps.
 */
#include "examples.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "io.h"
#include "veltori/deinflect.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace databuild {
namespace {

// Unlike the hasKana test in kanji_chinese.cpp, this one also leaves out 0x30FC.
bool isKana(char32_t cp) {
  return (cp >= 0x3041 && cp <= 0x30FF && cp != 0x30FB && cp != 0x30FC) || (cp >= 0x31F0 && cp <= 0x31FF) ||
         (cp >= 0xFF66 && cp <= 0xFF9F);
}

bool hasKana(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size())
    if (isKana(veltori::nextCodePoint(s, pos))) return true;
  return false;
}

// Longest conjugated stretch tried: enough for 召し上がらせられませんでした.
constexpr std::size_t MAX_STRETCH = 20;

}  // namespace

std::vector<ExampleRow> parseExampleFile(std::string_view text, const std::string& file,
                                         std::vector<ExampleProblem>& problems) {
  std::vector<ExampleRow> rows;
  int lineNo = 0;
  for (auto line : splitLines(text)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    auto cols = split(line, '\t');
    if (cols.size() != 3) {
      problems.push_back({file, lineNo, "expected 3 tab-separated columns (id, Japanese, Chinese)"});
      continue;
    }
    ExampleRow row;
    row.file = file;
    row.line = lineNo;
    // At most 12 digits keeps the id well within int64_t, so stoll can neither overflow nor throw.
    bool digits = !cols[0].empty() && cols[0].size() <= 12 &&
                  std::all_of(cols[0].begin(), cols[0].end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!digits) {
      problems.push_back({file, lineNo, "bad id \"" + std::string(cols[0]) + "\""});
      continue;
    }
    row.id = std::stoll(std::string(cols[0]));
    row.j = veltori::trimWhiteSpace(cols[1]);
    row.z = veltori::trimWhiteSpace(cols[2]);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool sentenceUsesEntry(std::string_view sentence, const Entry& e) {
  const std::string folded = veltori::toHiragana(sentence);
  std::vector<std::string> forms;
  for (auto& k : e.k) forms.push_back(veltori::toHiragana(k));  // 消しゴム: the sentence is folded too
  for (auto& r : e.r) forms.push_back(veltori::toHiragana(r));
  // An empty form is found at position 0, so the function returns here before the front() call
  // below could meet it.
  for (auto& f : forms)
    if (folded.find(f) != std::string::npos) return true;

  // Conjugated: the stretches of the sentence that deinflection takes back
  // to a form, also in two steps (耐えられない -> 耐えられる -> 耐える), as a
  // verb stem (引き取りに: 引き取ります) or before ず (告げずに: 告げない).
  // Stretches start where a form starts, then (くる -> きた) anywhere.
  const std::u32string text = veltori::decodeUtf8(folded);
  std::set<std::string> tried;
  // With steps 2, 耐えられない gives 耐えられる, which matches no form, and its own candidates then give 耐える.
  // The tried set, keyed by depth and string, is shared by all stretches and both passes, so a
  // string already explored at that depth returns false at once.
  std::function<bool(const std::string&, int)> reaches = [&](const std::string& s, int steps) {
    if (!tried.insert(std::to_string(steps) + s).second) return false;
    for (auto& cand : veltori::deinflect(s)) {
      if (std::find(forms.begin(), forms.end(), veltori::toHiragana(cand)) != forms.end()) return true;
      if (steps > 1 && reaches(cand, steps - 1)) return true;
    }
    return false;
  };
  auto tracesFrom = [&](std::size_t from) {
    // Stretches are 2 to MAX_STRETCH code points and stop at the text's end; one-character matches
    // come only from the direct search above.
    for (std::size_t len = 2; len <= MAX_STRETCH && from + len <= text.size(); ++len) {
      std::u32string part = text.substr(from, len);
      std::string utf8 = veltori::encodeUtf8(part);
      // Appending ます lets a bare stem such as 引き取り deinflect through 引き取ります.
      if (reaches(utf8, 2) || reaches(utf8 + "ます", 2)) return true;
      if (part.back() == U'ず' && reaches(veltori::encodeUtf8(part.substr(0, len - 1)) + "ない", 2)) return true;
    }
    return false;
  };
  // The first pass starts only where some form begins, where a match is likeliest; the second
  // covers every other position, so inflections that change the first character are still found.
  std::set<char32_t> starts;
  for (auto& f : forms) starts.insert(veltori::decodeUtf8(f).front());
  for (std::size_t at = 0; at < text.size(); ++at)
    if (starts.count(text[at]) && tracesFrom(at)) return true;
  for (std::size_t at = 0; at < text.size(); ++at)
    if (!starts.count(text[at]) && tracesFrom(at)) return true;
  return false;
}

std::vector<ExampleProblem> checkExamples(const std::vector<ExampleRow>& rows, const std::vector<Entry>& entries,
                                          const ToSimplified& toSimplified) {
  std::unordered_map<std::int64_t, const Entry*> byId;
  for (auto& e : entries) byId.emplace(e.i, &e);
  std::unordered_map<std::string, const ExampleRow*> seen;
  std::vector<ExampleProblem> problems;
  for (auto& row : rows) {
    auto add = [&](std::string message) { problems.push_back({row.file, row.line, std::move(message)}); };
    auto it = byId.find(row.id);
    // Checks do not stop at the first problem, so one row can give several messages.
    if (it == byId.end()) add("no entry has id " + std::to_string(row.id));
    std::size_t chars = veltori::codePointCount(row.j);
    if (chars < EXAMPLE_MIN_CHARS || chars > EXAMPLE_MAX_CHARS)
      add("Japanese has " + std::to_string(chars) + " characters, not " + std::to_string(EXAMPLE_MIN_CHARS) + " to " +
          std::to_string(EXAMPLE_MAX_CHARS));
    if (it != byId.end() && !sentenceUsesEntry(row.j, *it->second)) {
      const Entry& e = *it->second;
      add("the sentence does not use " + (e.k.empty() ? std::string() : e.k[0] + " ") + e.r[0]);
    }
    // Only the first failing Chinese check is reported.
    if (row.z.empty())
      add("empty Chinese");
    else if (hasKana(row.z))
      add("kana in the Chinese");
    else if (std::string simp = toSimplified(row.z); simp != row.z)
      add("Chinese is not simplified: " + row.z + " -> " + simp);
    // Empty sentences already fail the length check and stay out of the repeat check; each later
    // copy names the first row with that exact text.
    if (!row.j.empty()) {
      auto [at, fresh] = seen.emplace(row.j, &row);
      if (!fresh) add("sentence repeats " + at->second->file + ":" + std::to_string(at->second->line));
    }
  }
  return problems;
}

void addExamples(std::vector<Entry>& entries, const std::vector<ExampleRow>& rows) {
  std::unordered_map<std::int64_t, Entry*> byId;
  // Rows are attached whether or not checkExamples found problems in them; only an unknown id
  // drops one, and with duplicate entry ids the first entry gets the rows.
  for (auto& e : entries) byId.emplace(e.i, &e);
  for (auto& row : rows) {
    auto it = byId.find(row.id);
    if (it == byId.end()) continue;  // checkExamples reports it
    Example x;
    x.j = row.j;
    x.z = row.z;
    it->second->x.push_back(std::move(x));
  }
}

std::unordered_map<std::string, std::string> parseSentenceReadings(std::string_view text) {
  std::unordered_map<std::string, std::string> out;
  for (auto line : splitLines(text)) {
    auto cols = split(line, '\t');
    // Other lines are ignored; for a repeated sentence emplace keeps the first reading.
    if (cols.size() == 2 && !cols[0].empty() && !cols[1].empty()) out.emplace(cols[0], cols[1]);
  }
  return out;
}

void addExampleReadings(std::vector<Entry>& entries, const std::unordered_map<std::string, std::string>& readings) {
  // Matched by exact sentence text; an example without a reading keeps its x.r.
  for (auto& e : entries)
    for (auto& x : e.x)
      if (auto it = readings.find(x.j); it != readings.end()) x.r = it->second;
}

int examplesWanted(const Entry& e) {
  // Level 4, say, gives 3; 0 or below gives 1.
  if (e.level >= 3) return 3;
  if (e.level >= 1) return 2;
  return 1;
}

}  // namespace databuild
