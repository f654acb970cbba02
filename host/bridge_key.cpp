/*
 * Makes the per-run bridge key from system randomness and compares presented keys against it.
 */
#include "bridge_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace veltori::host {

std::string makeBridgeKey() {
  std::uint8_t bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop retries until all
    // 16 are in.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (std::uint8_t b : bytes) {
    key.push_back(kHex[b >> 4]);
    key.push_back(kHex[b & 15]);
  }
  return key;
}

bool keysEqual(std::string_view a, std::string_view b) {
  // An empty key never matches, not even another empty one.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace veltori::host
