// Chinese characters, simplified or traditional, to the Japanese kanji they stand for.
#pragma once

#include <string_view>

namespace veltori {

// The kanji for `cp` as UTF-8, most usual first (发 → 発髪, 驿 → 駅); empty when the
// character is written the same way in Japanese or is no Chinese character.
std::string_view kanjiVariants(char32_t cp);

}  // namespace veltori
