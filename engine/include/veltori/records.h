// The records of the two data files. They are read-only views: text members point into
// the store's copy of the file (or, for the few strings written with escapes, into its
// side arena) and lists are spans over the store's pools, so a record lives exactly as
// long as its store and loading allocates per pool, not per record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace veltori {

using EntryId = std::int64_t;     // `i`: the JMdict sequence number
using EntryIndex = std::int32_t;  // position in the store's entries
using TextList = std::span<const std::string_view>;

struct ExampleSentence {
  std::string_view j;  // Japanese sentence
  std::string_view z;  // Chinese translation
  std::string_view s;  // source marker; "t" is Tatoeba
};

struct Sense {
  TextList p;  // part-of-speech codes, source order
  // Chinese glosses. A JSON null is kept as the empty text: it reads as ""
  // wherever glosses are joined, searched or compared.
  TextList c;
  TextList e;  // English glosses
  TextList m;  // tag codes and usage notes
};

struct DictionaryEntry {
  EntryId i = 0;
  TextList k;  // written forms, preferred first
  TextList r;  // readings, preferred first
  std::span<const Sense> s;
  int w = 0;                          // ranking weight
  std::optional<std::string_view> t;  // JLPT level
  std::span<const ExampleSentence> x;
};

struct KanjiRecord {
  std::string_view c;  // one character
  TextList on, kun, m;
  int s = 0;    // stroke count
  int rad = 0;  // classical radical number
  std::optional<int> g, j, f;
};

}  // namespace veltori
