// Conjugation tables for verbs and adjectives, built from the kana reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltori {

struct ConjugationRow {
  std::string name;
  std::vector<std::string> forms;
};

bool isConjugable(std::string_view pos);
std::vector<ConjugationRow> conjugate(std::string_view word, std::string_view pos);

}  // namespace veltori
