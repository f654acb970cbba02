// veltori-repl: type a query, see ranked entries. A terminal stand-in for the window.
#include <iostream>
#include <string>
#include <variant>

#include "veltori/read_file.h"
#include "veltori/search.h"
#include "veltori/store.h"
#include "veltori/study.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace {

using namespace veltori;

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir = "./data";
  // --data is honoured only as the sole option with its directory, three arguments in all;
  // anything else keeps ./data.
  if (argc == 3 && std::string(argv[1]) == "--data") dataDir = argv[2];
  // Reports the failure on stderr and returns 1, which main passes on as its exit status.
  const auto fail = [&](const std::string& why) {
    std::cerr << "veltori: cannot load the dictionary from " << dataDir << ": " << why << "\n";
    return 1;
  };
  auto word = readFile(dataDir + "/jmdict-lite.json");
  if (!word) return fail("cannot read jmdict-lite.json");
  auto kanji = readFile(dataDir + "/kanjidic2-lite.json");
  if (!kanji) return fail("cannot read kanjidic2-lite.json");
  auto built = buildDictionary(std::move(*word), std::move(*kanji));
  if (auto* error = std::get_if<LoadError>(&built)) return fail(error->message);
  const auto dictionary = std::get<std::shared_ptr<const LoadedDictionary>>(std::move(built));
  std::cout << "Veltori — " << dictionary->store.entries.size()
            << " entries. Type Japanese, romaji, Chinese or English; "
            << "an empty line or Ctrl-D quits.\n";
  std::string line;
  // The prompt is printed inside the loop condition, so it appears before every read, and end of
  // input ends the loop.
  while (std::cout << "\n> " << std::flush && std::getline(std::cin, line)) {
    line = sanitizeUtf8(line, false);
    if (trimWhiteSpace(line).empty()) break;
    const auto hits = search(dictionary->store, dictionary->index, line);
    if (hits.empty()) {
      std::cout << "  (no results)\n";
      continue;
    }
    std::cout << "  " << hits.size() << " results\n";
    // At most the ten best hits are shown, while the count printed above them is the full total.
    for (std::size_t n = 0; n < hits.size() && n < 10; ++n) {
      const auto& entry = dictionary->store.entries[static_cast<std::size_t>(hits[n].idx)];
      // The headword is the first written form, or the first reading for entries written only in
      // kana, which then get no bracketed reading.
      const std::string_view head = !entry.k.empty() ? entry.k.front() : entry.r.front();
      std::cout << "  " << head;
      if (!entry.k.empty()) std::cout << " 【" << entry.r.front() << "】";
      // The reading is folded to hiragana before romanisation.
      std::cout << " " << toRomaji(toHiragana(entry.r.front()));
      if (entry.t) std::cout << " [" << *entry.t << "]";
      std::cout << "\n      " << glossLine(entry) << "\n";
    }
  }
  return 0;
}
