// Any query against the fixture dictionary, and the text functions on the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "veltori/conjugate.h"
#include "veltori/deinflect.h"
#include "veltori/read_file.h"
#include "veltori/search.h"
#include "veltori/store.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace {
// Set once in LLVMFuzzerInitialize before any input runs, then only read.
std::shared_ptr<const veltori::LoadedDictionary> dictionary;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = VELTORI_FIXTURE_DIR;
  auto built = veltori::buildDictionary(veltori::readFileOrThrow(dir + "/jmdict-lite.json"),
                                        veltori::readFileOrThrow(dir + "/kanjidic2-lite.json"));
  // A fixture that fails to build stops the fuzzer at start instead of letting every input
  // dereference a null pointer.
  if (std::holds_alternative<veltori::LoadError>(built)) __builtin_trap();
  dictionary = std::get<std::shared_ptr<const veltori::LoadedDictionary>>(std::move(built));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Sanitizing first means every text function below gets valid UTF-8; false keeps a leading BOM
  // as part of the query.
  const std::string query = veltori::sanitizeUtf8(std::string(reinterpret_cast<const char*>(data), size), false);
  const auto hits = veltori::search(dictionary->store, dictionary->index, query);
  // A hit count above RESULT_LIMIT is turned into a crash so the fuzzer records the input that
  // caused it.
  if (hits.size() > veltori::RESULT_LIMIT) __builtin_trap();
  (void)veltori::deinflect(query);
  (void)veltori::conjugate(query, "v5u");
  (void)veltori::conjugate(query, "adj-i");
  (void)veltori::toRomaji(veltori::toHiragana(query));
  (void)veltori::foldLongVowels(query);
  return 0;
}
