#include "real_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

namespace veltori::testing {
namespace {

std::string readData(const std::string& name) {
  std::ifstream in(std::string(VELTORI_DATA_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing data file " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

}  // namespace

const LoadedDictionary& realDictionary() {
  static const std::shared_ptr<const LoadedDictionary> dictionary = [] {
    auto built = buildDictionary(readData("jmdict-lite.json"), readData("kanjidic2-lite.json"));
    if (auto* error = std::get_if<LoadError>(&built)) throw std::runtime_error(error->message);
    return std::get<std::shared_ptr<const LoadedDictionary>>(built);
  }();
  return *dictionary;
}

}  // namespace veltori::testing
