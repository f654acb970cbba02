// Example sentences: the project's own, kept as TSV files in the repository
// ("id<TAB>japanese<TAB>chinese" a line) and checked before they reach an entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "words.h"

namespace databuild {

struct ExampleRow {
  std::int64_t id = 0;
  std::string j, z;
  std::string file;  // for messages
  int line = 0;
};

// One problem with a row, or with a line that is not a row.
struct ExampleProblem {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Blank lines and lines starting with '#' are skipped; a line without
// exactly three columns or with a bad id becomes a problem, not a row.
std::vector<ExampleRow> parseExampleFile(std::string_view text, const std::string& file,
                                         std::vector<ExampleProblem>& problems);

inline constexpr std::size_t EXAMPLE_MIN_CHARS = 8;
inline constexpr std::size_t EXAMPLE_MAX_CHARS = 40;

// Traditional to simplified Chinese (OpenCC t2s).
using ToSimplified = std::function<std::string(std::string_view)>;

// True when the sentence holds one of the entry's written forms or readings
// (katakana and hiragana alike), or a stretch that the engine's deinflection
// turns into one of them (食べました -> 食べる).
bool sentenceUsesEntry(std::string_view sentence, const Entry& e);

// Every problem of the rows, in row order: unknown id, length, the entry not
// used, kana or traditional characters in the Chinese, a sentence repeated.
std::vector<ExampleProblem> checkExamples(const std::vector<ExampleRow>& rows, const std::vector<Entry>& entries,
                                          const ToSimplified& toSimplified);

// Appends each row to its entry's examples, in row order.
void addExamples(std::vector<Entry>& entries, const std::vector<ExampleRow>& rows);

// "sentence<TAB>reading" lines, as sentence-readings.js writes them.
std::unordered_map<std::string, std::string> parseSentenceReadings(std::string_view text);

// Sets the reading of every example whose sentence has one.
void addExampleReadings(std::vector<Entry>& entries, const std::unordered_map<std::string, std::string>& readings);

// Examples an entry should have: 3 for N5-N3, 2 for N2-N1, 1 for the rest.
int examplesWanted(const Entry& e);

}  // namespace databuild
