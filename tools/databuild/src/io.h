// File input for the data build: plain or gzip-compressed bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace databuild {

// Reads a whole file; gzip data (also dictd's .dict.dz) is decompressed.
// Throws std::runtime_error when the file cannot be read.
std::string readFile(const std::string& path);

void writeFile(const std::string& path, std::string_view bytes);

// Splits at '\n', dropping a '\r' before it; a final empty line is not returned.
std::vector<std::string_view> splitLines(std::string_view text);

std::vector<std::string_view> split(std::string_view text, char sep);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// EUC-JP (as EDICT is encoded) to UTF-8, through iconv.
std::string eucJpToUtf8(std::string_view bytes);

}  // namespace databuild
