// The records of the two data files. Text members are views into the store's copy
// of the file (or, for the few strings written with escapes, into its side arena):
// records are read-only and live exactly as long as their store.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace veltori {

using EntryId = std::int64_t;    // `i`: the JMdict sequence number
using EntryIndex = std::int32_t; // position in the store's entries

struct ExampleSentence {
  std::string_view j;  // Japanese sentence
  std::string_view z;  // Chinese translation
  std::string_view s;  // source marker; "t" is Tatoeba
};

struct Sense {
  std::vector<std::string_view> p;  // part-of-speech codes, source order
  // Chinese glosses. A JSON null is kept as the empty text: it reads as ""
  // wherever glosses are joined, searched or compared.
  std::vector<std::string_view> c;
  std::vector<std::string_view> e;  // English glosses
  std::vector<std::string_view> m;  // tag codes and usage notes
};

struct DictionaryEntry {
  EntryId i = 0;
  std::vector<std::string_view> k;  // written forms, preferred first
  std::vector<std::string_view> r;  // readings, preferred first
  std::vector<Sense> s;
  int w = 0;                     // ranking weight
  std::optional<std::string_view> t;  // JLPT level
  std::vector<ExampleSentence> x;
};

struct KanjiRecord {
  std::string_view c;  // one character
  std::vector<std::string_view> on, kun, m;
  int s = 0;    // stroke count
  int rad = 0;  // classical radical number
  std::optional<int> g, j, f;
};

}  // namespace veltori
