// EDICT1 lines (JMdict exported one kanji/reading pair a line).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

struct WordSense {
  std::vector<std::string> p;  // part-of-speech codes
  std::vector<std::string> c;  // Chinese glosses, best first
  std::vector<std::string> e;  // English glosses
  std::vector<std::string> m;  // misc, field and dialect codes
};

struct EdictLine {
  std::string kanji;  // empty for a kana-only line
  std::string reading;
  std::vector<std::string> formTags;  // iK, ateji, ... (about the written form or reading)
  std::vector<WordSense> senses;
  bool common = false;   // "(P)"
  std::string glossKey;  // the senses, serialised: equal for lines of one JMdict entry
};

// Parses one UTF-8 line; none for the header and malformed lines.
std::optional<EdictLine> parseEdictLine(std::string_view line);

// All lines of the (already UTF-8) file; `date` gets the header's creation date.
std::vector<EdictLine> parseEdict(std::string_view text, std::string* date = nullptr);

// Removes inline source-language notes such as " (eng: coffee)" or " (wasei: ...)".
std::string stripSourceNotes(std::string_view gloss);

// Outdated JMdict codes in their current form (n-t -> n, obsc -> rare, ...).
std::vector<std::string> modernPos(const std::vector<std::string>& codes);
std::string modernMisc(const std::string& code);

bool isPosCode(std::string_view code);
bool isTagCode(std::string_view code);  // misc, field or dialect ("ksb:")

}  // namespace databuild
