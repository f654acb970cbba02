// The records of the two data files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltori {

using EntryId = std::int64_t;    // `i`: the JMdict sequence number
using EntryIndex = std::int32_t; // position in the store's entries

struct ExampleSentence {
  std::string j;  // Japanese sentence
  std::string z;  // Chinese translation
  std::string s;  // source marker; "t" is Tatoeba
};

struct Sense {
  std::vector<std::string> p;  // part-of-speech codes, source order
  // Chinese glosses. A JSON null is kept as the empty text: it reads as ""
  // wherever glosses are joined, searched or compared.
  std::vector<std::string> c;
  std::vector<std::string> e;  // English glosses
  std::vector<std::string> m;  // tag codes and usage notes
};

struct DictionaryEntry {
  EntryId i = 0;
  std::vector<std::string> k;  // written forms, preferred first
  std::vector<std::string> r;  // readings, preferred first
  std::vector<Sense> s;
  int w = 0;                     // ranking weight
  std::optional<std::string> t;  // JLPT level
  std::vector<ExampleSentence> x;
};

struct KanjiRecord {
  std::string c;  // one character
  std::vector<std::string> on, kun, m;
  int s = 0;    // stroke count
  int rad = 0;  // classical radical number
  std::optional<int> g, j, f;
};

}  // namespace veltori
