// Any query against the fixture dictionary, and the text functions on the same bytes.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "veltori/conjugate.h"
#include "veltori/deinflect.h"
#include "veltori/search.h"
#include "veltori/store.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace {
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = VELTORI_FIXTURE_DIR;
  const std::string error =
      veltori::loadDictionary(readFile(dir + "/jmdict-lite.json"), readFile(dir + "/kanjidic2-lite.json"));
  if (!error.empty()) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string query = veltori::sanitizeUtf8(std::string(reinterpret_cast<const char*>(data), size), false);
  const auto hits = veltori::search(query);
  if (hits.size() > veltori::RESULT_LIMIT) __builtin_trap();
  (void)veltori::deinflect(query);
  (void)veltori::conjugate(query, "v5u");
  (void)veltori::conjugate(query, "adj-i");
  (void)veltori::toRomaji(veltori::toHiragana(query));
  (void)veltori::foldLongVowels(query);
  return 0;
}
