// Chinese glosses by pivot through English: CC-CEDICT definitions matched
// against each sense's English glosses, plus the written form itself where
// Chinese uses the same word with an overlapping meaning.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "words.h"

namespace databuild {

struct CedictEntry {
  std::string trad, simp;
  std::string pinyin;             // numbered, as CC-CEDICT writes it ("xue2 xi2")
  std::vector<std::string> defs;  // the slash-separated definitions
  bool nounWithMeasure = false;   // lists a measure word ("CL:")
  bool capitalised = false;       // pinyin of a proper name
};

// The text of CC-CEDICT; also accepts it wrapped as a JS module (module.exports = `...`).
std::vector<CedictEntry> parseCedict(std::string_view text);

// The release date in CC-CEDICT's header ("#! date=2026-09-10T..."), or empty.
std::string cedictDate(std::string_view text);

// jieba's dict.txt: "word count tag" lines.
std::unordered_map<std::string, long> parseWordFrequencies(std::string_view text);

// Lower case (ASCII), single spaces, trimmed, no final period.
std::string normaliseEnglish(std::string_view text);

// Japanese written form -> simplified Chinese characters.
using Simplifier = std::function<std::string(std::string_view)>;

// OpenCC: Japanese shinjitai to traditional, then traditional to simplified.
class OpenCcSimplifier {
 public:
  explicit OpenCcSimplifier(const std::string& configDir);
  ~OpenCcSimplifier();
  OpenCcSimplifier(const OpenCcSimplifier&) = delete;
  OpenCcSimplifier& operator=(const OpenCcSimplifier&) = delete;
  std::string operator()(std::string_view text) const;
  // Traditional to simplified only (t2s).
  std::string toSimplified(std::string_view text) const;

 private:
  void* jpToTrad_;
  void* tradToSimp_;
};

struct Candidate {
  std::string word;
  double score = 0;
  std::vector<int> glosses;  // the English glosses (positions) that back it
  bool fromWrittenForm = false;
};

class ChineseGlosser {
 public:
  ChineseGlosser(std::vector<CedictEntry> cedict, std::unordered_map<std::string, long> freq, Simplifier simplify);

  // Ranked candidates for one sense (all of them, best first).
  std::vector<Candidate> candidates(const std::vector<std::string>& writtenForms, const WordSense& sense) const;

  // At most three glosses for one sense.
  std::vector<std::string> glossSense(const std::vector<std::string>& writtenForms, const WordSense& sense) const;

  struct Stats {
    int firstSenseDirect = 0;     // first senses glossed from their own English
    int firstSenseFromLater = 0;  // filled from a later sense
    int writtenFormFirst = 0;     // first gloss is the written form
    int firstSenseFromForm = 0;   // the written form without an English check (last resort)
  };
  // Fills `c` of every sense; an empty first sense borrows a later sense's glosses.
  Stats glossEntries(std::vector<Entry>& entries) const;

 private:
  struct Match {
    int entry;
    int defPos;
    bool cut;     // matched the definition without its parenthesis
    int penalty;  // marked old, dialect, literary, slang...
  };
  std::vector<CedictEntry> cedict_;
  std::unordered_map<std::string, long> freq_;
  Simplifier simplify_;
  std::unordered_map<std::string, std::vector<Match>> byDefinition_;
  std::unordered_map<std::string, std::vector<Match>> byStem_;  // one-word definitions by stem
  std::unordered_map<std::string, std::vector<int>> byHeadword_;
  std::vector<std::vector<std::string>>
      defWords_;  // sorted content-word stems per entry  // simplified and traditional
};

}  // namespace databuild
