/*
 * Wraps libsodium for the account service. It makes argon2id password hashes as self-describing
 * strings and checks passwords against them. It also makes random session tokens in lowercase hex
 * and a SHA-256 hex digest of a token, which can be stored in the token's place. initCrypto must
 * succeed before any of the other calls are made.
 */
#include "credentials.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace veltori::account {
namespace {

std::string toHex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex writes two characters per byte plus a terminating NUL, so 32 bytes need 65
  // characters; popping the NUL leaves 64.
  std::string out(size * 2 + 1, '\0');  // room for the terminator sodium writes
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

}  // namespace

bool initCrypto() { return sodium_init() >= 0; }

std::string hashPassword(std::string_view password, HashCost cost) {
  // Interactive is the starting point, and any cost other than moderate or min keeps these limits.
  unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (cost == HashCost::moderate) {
    ops = crypto_pwhash_OPSLIMIT_MODERATE;
    mem = crypto_pwhash_MEMLIMIT_MODERATE;
  } else if (cost == HashCost::min) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    mem = crypto_pwhash_MEMLIMIT_MIN;
  }
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) !=
      0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  // The hash ends with a NUL inside the STRBYTES buffer, so building the string from the pointer
  // stops at the hash's end.
  return std::string(out.data());
}

bool verifyPassword(std::string_view hash, std::string_view password) {
  // Copied because the verify call reads a NUL-terminated string, which a string_view need not be.
  const std::string stored(hash);
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string newSessionToken() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return toHex(bytes.data(), bytes.size());
}

std::string tokenDigest(std::string_view token) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return toHex(digest.data(), digest.size());
}

}  // namespace veltori::account
