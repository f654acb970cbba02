// Password hashing and session tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltori::account {

// argon2id work factors: "interactive" for a real service, "min" only for tests.
enum class HashCost { interactive, moderate, min };

// The shortest password taken, in code points (the UI's copy: MIN_PASSWORD_CODE_POINTS in
// ui/account/client.ts, checked against this service by its tests).
inline constexpr std::size_t MIN_PASSWORD_CODE_POINTS = 8;

bool initCrypto();  // false when libsodium cannot start
std::string hashPassword(std::string_view password, HashCost cost);
bool verifyPassword(std::string_view hash, std::string_view password);

// A fresh random session token (URL- and cookie-safe) and the digest that is stored instead of it.
std::string newSessionToken();
std::string tokenDigest(std::string_view token);

}  // namespace veltori::account
