/*
 * Supplies test data: fixture files read from VELTORI_FIXTURE_DIR, the dictionary built once from
 * the lite word and kanji pair, and generated word files for size tests.
 */
#include "fixture.h"

#include <stdexcept>
#include <variant>

#include "veltori/read_file.h"

namespace veltori::testing {

std::string readFixture(const std::string& name) {
  return readFileOrThrow(std::string(VELTORI_FIXTURE_DIR) + "/" + name);
}

const LoadedDictionary& fixtureDictionary() {
  // A function-local static is built on first use and shared by all tests. If the lambda throws,
  // the static stays unbuilt and the next call tries again.
  static const std::shared_ptr<const LoadedDictionary> dictionary = [] {
    auto built = buildDictionary(readFixture("jmdict-lite.json"), readFixture("kanjidic2-lite.json"));
    // A LoadError becomes an exception so a test fails loudly instead of receiving an empty store.
    if (auto* error = std::get_if<LoadError>(&built)) throw std::runtime_error(error->message);
    return std::get<std::shared_ptr<const LoadedDictionary>>(built);
  }();
  return *dictionary;
}

std::string syntheticWordFile(int count) {
  std::string out = R"({"v":1,"src":"s","updated":"2026-01-01","entries":[)";
  for (int n = 0; n < count; ++n) {
    if (n > 0) out += ",";
    // Readings かa, かb ... share the prefix か; romaji "ka" + letters.
    const std::string suffix = std::to_string(n);
    // Ids count up from 2000000. Reading, gloss and Chinese text carry the decimal index, so count
    // 2 gives readings か0 and か1. Every entry has weight 36.
    out += R"({"i":)" + std::to_string(2000000 + n) + R"(,"k":[],"r":["か)" + suffix +
           R"("],"s":[{"p":["n"],"c":["词)" + suffix + R"("],"e":["word )" + suffix + R"("],"m":[]}],"w":36})";
  }
  return out + "]}";
}

}  // namespace veltori::testing
