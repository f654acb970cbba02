// Candidate dictionary forms for conjugated input, most likely first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltori {

std::vector<std::string> deinflect(std::string_view text);

}  // namespace veltori
