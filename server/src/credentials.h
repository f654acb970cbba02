// Password hashing and session tokens.
#pragma once

#include <string>
#include <string_view>

namespace veltori::account {

// argon2id work factors: "interactive" for a real service, "min" only for tests.
enum class HashCost { interactive, moderate, min };

bool initCrypto();  // false when libsodium cannot start
std::string hashPassword(std::string_view password, HashCost cost);
bool verifyPassword(std::string_view hash, std::string_view password);

// A fresh random session token (URL- and cookie-safe) and the digest that is stored instead of it.
std::string newSessionToken();
std::string tokenDigest(std::string_view token);

}  // namespace veltori::account
