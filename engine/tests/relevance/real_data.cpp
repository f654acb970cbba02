/*
 * Loads the shipped word and kanji files from the data directory on the first call and gives every
 * later caller that same dictionary. A load error is thrown as a runtime_error.
 */
#include "real_data.h"

#include <stdexcept>
#include <variant>

#include "veltori/read_file.h"

namespace veltori::testing {
namespace {

std::string readData(const std::string& name) { return readFileOrThrow(std::string(VELTORI_DATA_DIR) + "/" + name); }

}  // namespace

const LoadedDictionary& realDictionary() {
  // A function-local static runs its initializer once. If the initializer throws, the static stays
  // unset and the next call tries the load again.
  static const std::shared_ptr<const LoadedDictionary> dictionary = [] {
    auto built = buildDictionary(readData("jmdict-lite.json"), readData("kanjidic2-lite.json"));
    if (auto* error = std::get_if<LoadError>(&built)) throw std::runtime_error(error->message);
    return std::get<std::shared_ptr<const LoadedDictionary>>(built);
  }();
  return *dictionary;
}

}  // namespace veltori::testing
