/*
 * Reads a file whole in binary mode by streaming its buffer into a string; readFileOrThrow wraps
 * readFile and turns a missing result into std::runtime_error.
 */
#include "veltori/read_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace veltori {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad() || bytes.bad()) return std::nullopt;
  return std::move(bytes).str();
}

std::string readFileOrThrow(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return std::move(*bytes);
}

}  // namespace veltori
