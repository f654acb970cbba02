// Candidate dictionary forms for conjugated input, most likely first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltori {

// The candidates of the single rule pass come first, in their fixed order; the forms
// found by chaining rules (stacked and colloquial endings) follow from `firstChained`,
// each with the number of rules applied (`steps`, one per chained candidate).
struct Deinflection {
  std::vector<std::string> forms;
  std::size_t firstChained = 0;
  std::vector<int> steps;
};

Deinflection deinflectAll(std::string_view text);
std::vector<std::string> deinflect(std::string_view text);  // deinflectAll(text).forms

}  // namespace veltori
