// The engine's answers as JSON text, one writer for every program that speaks JSON
// (the CLI and the desktop host's bridge), so both write the same shapes. Pure: strings out.
#pragma once

#include <string>
#include <vector>

#include "veltori/conjugate.h"
#include "veltori/segment.h"
#include "veltori/store.h"

namespace veltori {

// [{"name":"过去","forms":["たべた"]}, ...]
std::string conjugationJson(const std::vector<ConjugationRow>& rows);

// [{"text","begin","end","idx","i","alternatives","base","inflection"}, ...]; idx and i are
// null for text that is no word.
std::string segmentJson(const DictionaryStore& store, const std::vector<SegmentToken>& tokens);

// ["…", ...]
std::string stringsJson(const std::vector<std::string>& items);

}  // namespace veltori
