// The JMdict-derived FreeDict jpn-eng dictionary (dictd index + data).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace databuild {

struct FreeDictEntry {
  std::vector<std::string> forms;        // written forms then readings, JMdict order
  bool common = false;                   // a form carries ichi1, news1, spec1, spec2 or gai1
  std::vector<std::string> commonForms;  // the forms that carry one
  std::string text;                      // the rest of the entry (parts of speech, glosses, notes)
};

// One entry per distinct data range named by the index, in data order.
std::vector<FreeDictEntry> parseFreeDict(std::string_view index, std::string_view dict);

// The forms and common flag of one headword line.
FreeDictEntry parseFreeDictHead(std::string_view headLine);

}  // namespace databuild
