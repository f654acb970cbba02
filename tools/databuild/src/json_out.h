// The exact layout of the data files: compact JSON, literal UTF-8, only the
// escapes JSON requires.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace databuild {

void appendJsonString(std::string& out, std::string_view text);
void appendJsonStringArray(std::string& out, const std::vector<std::string>& items);

// `"key":` with the separating comma when `first` is false.
void appendKey(std::string& out, std::string_view key, bool first = false);

}  // namespace databuild
