#pragma once
// The per-run key every bridge message must carry.

#include <string>
#include <string_view>

namespace veltori::host {

// 16 random bytes from the operating system, as 32 lower-case hex digits.
// Throws std::system_error when the system has no randomness to give.
std::string makeBridgeKey();

// Compares without an early exit, so timing tells nothing about the key.
bool keysEqual(std::string_view a, std::string_view b);

}  // namespace veltori::host
