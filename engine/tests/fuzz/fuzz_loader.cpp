// Any bytes as either data file: the loader must answer with a store or an error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "veltori/search.h"
#include "veltori/store.h"

namespace {
// A one-entry word file and a one-kanji file. Each one fills the slot the fuzz bytes do not take.
const char* WORD =
    R"({"entries":[{"i":1,"k":["亜"],"r":["あ"],"s":[{"p":["n"],"c":[null],"e":["A"],"m":[]}],"w":36}]})";
const char* KANJI = R"({"kanji":[{"c":"亜","on":["ア"],"kun":[],"m":["Asia"],"s":7,"rad":7}]})";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The bytes are tried first as the word file and then as the kanji file, so both parsers see
  // every input.
  for (const auto& [word, kanji] : {std::pair{bytes, std::string(KANJI)}, std::pair{std::string(WORD), bytes}}) {
    auto built = veltori::buildDictionary(word, kanji);
    // Only a successful load goes on to render every entry and run a search. The results are
    // discarded, since the run looks only for crashes.
    if (auto* loaded = std::get_if<std::shared_ptr<const veltori::LoadedDictionary>>(&built)) {
      const auto& store = (*loaded)->store;
      for (std::size_t n = 0; n < store.entries.size(); ++n) {
        (void)veltori::entryJson(store, static_cast<veltori::EntryIndex>(n));
      }
      (void)veltori::search(store, (*loaded)->index, "a");
    }
  }
  // libFuzzer expects 0 for every input.
  return 0;
}
