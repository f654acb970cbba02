// Whole-file reading for the programs around the engine (CLI, REPL, data build, tests,
// benchmarks). The engine library itself does no I/O: its callers hand it bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace veltori {

// The file's bytes; none when it cannot be opened or read to the end.
std::optional<std::string> readFile(const std::filesystem::path& path);

// The same, throwing std::runtime_error("cannot read PATH") instead.
std::string readFileOrThrow(const std::filesystem::path& path);

}  // namespace veltori
