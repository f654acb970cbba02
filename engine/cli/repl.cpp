// veltori-repl: type a query, see ranked entries. A terminal stand-in for the window.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "veltori/search.h"
#include "veltori/store.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace {

using namespace veltori;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::string firstGloss(const DictionaryEntry& entry) {
  if (entry.s.empty()) return {};
  std::string zh, en;
  for (const auto& c : entry.s.front().c) {
    if (c.empty()) continue;
    if (!zh.empty()) zh += "；";
    zh += c;
  }
  for (std::size_t i = 0; i < entry.s.front().e.size() && i < 3; ++i) {
    if (i > 0) en += "; ";
    en += entry.s.front().e[i];
  }
  return zh.empty() ? en : zh + "  " + en;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir = "./data";
  if (argc == 3 && std::string(argv[1]) == "--data") dataDir = argv[2];
  const std::string error =
      loadDictionary(readFile(dataDir + "/jmdict-lite.json"), readFile(dataDir + "/kanjidic2-lite.json"));
  if (!error.empty()) {
    std::cerr << "veltori: cannot load the dictionary from " << dataDir << ": " << error << "\n";
    return 1;
  }
  const auto dictionary = currentDictionary();
  std::cout << "Veltori — " << dictionary->store.entries.size() << " entries. Type Japanese, romaji, Chinese or English; "
            << "an empty line or Ctrl-D quits.\n";
  std::string line;
  while (std::cout << "\n> " << std::flush && std::getline(std::cin, line)) {
    line = sanitizeUtf8(line, false);
    if (trimWhiteSpace(line).empty()) break;
    const auto hits = search(line);
    if (hits.empty()) {
      std::cout << "  (no results)\n";
      continue;
    }
    std::cout << "  " << hits.size() << " results\n";
    for (std::size_t n = 0; n < hits.size() && n < 10; ++n) {
      const auto& entry = dictionary->store.entries[static_cast<std::size_t>(hits[n].idx)];
      const std::string_view head = !entry.k.empty() ? entry.k.front() : entry.r.front();
      std::cout << "  " << head;
      if (!entry.k.empty()) std::cout << " 【" << entry.r.front() << "】";
      std::cout << " " << toRomaji(toHiragana(entry.r.front()));
      if (entry.t) std::cout << " [" << *entry.t << "]";
      std::cout << "\n      " << firstGloss(entry) << "\n";
    }
  }
  return 0;
}
