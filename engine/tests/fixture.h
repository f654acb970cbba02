#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "veltori/store.h"

namespace veltori::testing {

std::string readFixture(const std::string& name);

inline std::vector<std::string_view> list(TextList items) { return {items.begin(), items.end()}; }

// The fixture pair, built once for all tests.
const LoadedDictionary& fixtureDictionary();

// A word file of `count` generated entries (weights descending as required).
std::string syntheticWordFile(int count);
inline constexpr const char* EMPTY_KANJI_FILE = R"({"v":1,"src":"k","updated":"2026-01-01","kanji":[]})";

}  // namespace veltori::testing
