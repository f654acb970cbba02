#pragma once

#include <string>

namespace veltori::bench {

// A word file and a kanji file shaped like the real ones (about 22,000 entries,
// mixed kana and kanji forms, several senses, English and Chinese glosses).
std::string syntheticWordFile(int entries);
std::string syntheticKanjiFile(int records);

}  // namespace veltori::bench
