// veltori-cli: the dictionary engine from a terminal, one JSON value per answer.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "veltori/answers.h"
#include "veltori/conjugate.h"
#include "veltori/deinflect.h"
#include "veltori/read_file.h"
#include "veltori/search.h"
#include "veltori/segment.h"
#include "veltori/store.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace {

using namespace veltori;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Printed to stderr with exit status 2 for every usage error in main.
const char* USAGE =
    "usage: veltori-cli [--data DIR] COMMAND [ARG]\n"
    "commands: hiragana halfwidth romaji fold deinflect conjugate search segment wotd entry\n"
    "Without ARG, reads one input per line from stdin and writes one JSON value per line.\n";

// Passes the view's length explicitly, so the text need not be NUL-terminated.
void writeString(Writer& w, std::string_view s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

// Shortest text that parses back to the same double.
void writeDouble(Writer& w, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // RawValue emits the digits unquoted, as a JSON number.
  w.RawValue(buffer, static_cast<std::size_t>(result.ptr - buffer), rapidjson::kNumberType);
}

std::optional<long long> parseInteger(std::string_view text) {
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects trailing characters and empty text, so "12a" and "" give no value; a leading minus is
  // accepted.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<LocalDate> parseDate(std::string_view text) {
  // Only the YYYY-MM-DD shape is accepted, and each part must parse fully as an integer.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = parseInteger(text.substr(0, 4));
  const auto month = parseInteger(text.substr(5, 2));
  const auto day = parseInteger(text.substr(8, 2));
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: year 2024 gives February 29 days, year 2100 only 28, since it is
  // divisible by 100 but not by 400.
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  const int length = DAYS[*month - 1] + (*month == 2 && leap ? 1 : 0);
  if (*day > length) return std::nullopt;
  return LocalDate{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
}

class Cli {
 public:
  explicit Cli(std::string dataDir) : dataDir_(std::move(dataDir)) {}

  // These are the commands that dereference dictionary_ in answer; main calls loadData before
  // answering any of them.
  static bool needsData(std::string_view command) {
    return command == "search" || command == "segment" || command == "wotd" || command == "entry";
  }

  static bool knows(std::string_view command) {
    for (const char* c :
         {"hiragana", "halfwidth", "romaji", "fold", "deinflect", "conjugate", "search", "segment", "wotd", "entry"}) {
      if (command == c) return true;
    }
    return false;
  }

  // Loads the data files; prints the reason and returns false when they are unusable.
  bool loadData() {
    const std::string wordPath = dataDir_ + "/jmdict-lite.json";
    const std::string kanjiPath = dataDir_ + "/kanjidic2-lite.json";
    auto word = readFile(wordPath);
    if (!word) return fail("cannot read " + wordPath);
    auto kanji = readFile(kanjiPath);
    if (!kanji) return fail("cannot read " + kanjiPath);
    // The file contents are moved into buildDictionary, so no second copy of either file is kept
    // here.
    auto built = buildDictionary(std::move(*word), std::move(*kanji));
    if (auto* error = std::get_if<LoadError>(&built)) return fail(error->message);
    dictionary_ = std::get<std::shared_ptr<const LoadedDictionary>>(std::move(built));
    return true;
  }

  // One answer for one input, as a single line of JSON.
  std::string answer(std::string_view command, std::string_view input, std::optional<std::string_view> pos) {
    // deinflect, conjugate, segment and entry return JSON from their own writers; the other
    // commands write into buffer and fall through to the final return.
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    if (command == "hiragana") {
      writeString(w, toHiragana(input));
    } else if (command == "halfwidth") {
      writeString(w, toHalfWidth(input));
    } else if (command == "romaji") {
      writeString(w, toRomaji(input));
    } else if (command == "fold") {
      writeString(w, foldLongVowels(input));
    } else if (command == "deinflect") {
      return stringsJson(deinflect(input));
    } else if (command == "conjugate") {
      // The part of speech comes from the second command-line argument when given; otherwise a
      // line of the form word, tab, code is split at its first tab, and a line without a tab
      // leaves the code empty.
      std::string_view word = input, code = pos.value_or("");
      if (!pos) {
        const auto tab = input.find('\t');
        if (tab != std::string_view::npos) {
          word = input.substr(0, tab);
          code = input.substr(tab + 1);
        }
      }
      return conjugationJson(conjugate(word, code));
    } else if (command == "search") {
      const auto& store = dictionary_->store;
      w.StartArray();
      // Each hit gives its store position idx, the entry's own id i and its score.
      for (const auto& hit : search(store, dictionary_->index, input)) {
        w.StartObject();
        w.Key("idx");
        w.Int(hit.idx);
        w.Key("i");
        w.Int64(store.entries[static_cast<std::size_t>(hit.idx)].i);
        w.Key("score");
        writeDouble(w, hit.score);
        w.EndObject();
      }
      w.EndArray();
    } else if (command == "segment") {
      return segmentJson(dictionary_->store, segment(dictionary_->store, dictionary_->index, input));
    } else if (command == "wotd") {
      const auto date = parseDate(input);
      // A malformed date and a date with no word both answer null.
      const auto hit = date ? wordOfTheDay(dictionary_->store, *date) : std::nullopt;
      if (!hit) {
        w.Null();
      } else {
        w.StartObject();
        w.Key("idx");
        w.Int(hit->idx);
        w.Key("score");
        writeDouble(w, hit->score);
        w.EndObject();
      }
    } else if (command == "entry") {
      // The range check keeps the value within EntryIndex, a 32-bit integer, before the cast;
      // negative, too large or non-numeric input, and an index for which entryJson gives empty
      // text, all answer null.
      const auto idx = parseInteger(input);
      const auto json = idx && *idx >= 0 && *idx <= INT32_MAX
                            ? entryJson(dictionary_->store, static_cast<EntryIndex>(*idx))
                            : std::string_view();
      if (json.empty()) return "null";
      return std::string(json);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
  }

 private:
  // Returns false so loadData can report and fail in a single return statement.
  static bool fail(const std::string& message) {
    std::fprintf(stderr, "veltori-cli: %s\n", message.c_str());
    return false;
  }

  std::string dataDir_;
  // Empty until loadData succeeds; only the data commands read it.
  std::shared_ptr<const LoadedDictionary> dictionary_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir = "./data";
  // --data is recognised only as the first argument and must be followed by a directory.
  int at = 1;
  if (at < argc && std::string_view(argv[at]) == "--data") {
    if (at + 1 >= argc) {
      std::fputs(USAGE, stderr);
      return 2;
    }
    dataDir = argv[at + 1];
    at += 2;
  }
  if (at >= argc || !Cli::knows(argv[at])) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string command = argv[at++];
  Cli cli(dataDir);
  // A load failure exits with 1, distinct from the usage errors' 2.
  if (Cli::needsData(command) && !cli.loadData()) return 1;

  // With an argument, one answer is written and the program exits; only conjugate reads a second
  // argument, as the part of speech, and any further arguments are ignored.
  if (at < argc) {
    const std::string input = sanitizeUtf8(argv[at], false);
    std::optional<std::string> pos;
    if (command == "conjugate" && at + 1 < argc) pos = sanitizeUtf8(argv[at + 1], false);
    std::string out = cli.answer(command, input, pos ? std::optional<std::string_view>(*pos) : std::nullopt);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }

  // Unsynchronising C++ streams from stdio speeds up reading std::cin; output goes through stdio
  // alone, so the two never share a stream.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string out = cli.answer(command, sanitizeUtf8(line, false), std::nullopt);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Flushing after each line lets a process at the other end of a pipe read every answer as soon
    // as it is written.
    std::fflush(stdout);
  }
  return 0;
}
