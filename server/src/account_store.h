// What the service keeps: accounts, sessions, favorites and the counters behind its limits.
// Two implementations: one SQLite file (the default) or a PostgreSQL database that several
// service instances share. Every change is one transaction, so nothing answered is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltori::account {

using UserId = std::int64_t;
using EntryId = std::int64_t;
using Millis = std::int64_t;  // milliseconds since the Unix epoch

struct User {
  UserId id = 0;
  std::string email;  // as typed at sign-up
  std::string passwordHash;
};

// Sign-in limits. Failures count per (account, address) pair, so an attacker elsewhere
// cannot lock the owner out; a slower back-off per account holds guessing spread over many
// addresses, and addresses the account signed in from before are spared it.
struct SignInLimits {
  int maxPairFailures = 5;       // per (account, address) in the window
  int maxAddressFailures = 100;  // per address over all accounts in the window
  int backoffAfter = 10;         // account-wide failures before the back-off starts
  Millis backoffBase = 1000;     // the first wait; it doubles per failure...
  Millis maxBackoff = 60'000;    // ...up to this
  Millis window = 15 * 60'000;
  Millis knownAddressFor = 30LL * 24 * 3600'000;
};

struct SignUpLimits {
  int maxPerAddress = 10;
  Millis window = 3600'000;
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // None when the key is taken. `emailKey` is the normalised address (see email.h).
  virtual std::optional<UserId> createUser(const std::string& emailKey, const std::string& email,
                                           const std::string& passwordHash, Millis now) = 0;
  virtual std::optional<User> userByEmailKey(const std::string& emailKey) = 0;
  virtual std::optional<User> userById(UserId id) = 0;

  virtual void createSession(const std::string& tokenDigest, UserId user, Millis expiresAt) = 0;
  virtual std::optional<UserId> sessionUser(const std::string& tokenDigest, Millis now) = 0;
  virtual void deleteSession(const std::string& tokenDigest) = 0;

  // The account's favorites, the most recently added first.
  virtual std::vector<EntryId> favorites(UserId user) = 0;
  // Adds the entry when absent, removes it when present (remembering the removal); returns the new list.
  virtual std::vector<EntryId> toggleFavorite(UserId user, const std::string& deviceId, EntryId entry, Millis now) = 0;
  // Adds to the account what this device last held for this account and the account lacks,
  // unless it was removed since; returns how many.
  virtual int mergeDeviceFavorites(UserId user, const std::string& deviceId, Millis now) = 0;

  // The same two for the account of a live session, in one step where the store can; none
  // when there is no such session.
  virtual std::optional<std::vector<EntryId>> sessionFavorites(const std::string& tokenDigest, Millis now) {
    const auto user = sessionUser(tokenDigest, now);
    if (!user) return std::nullopt;
    return favorites(*user);
  }
  virtual std::optional<std::vector<EntryId>> sessionToggleFavorite(const std::string& tokenDigest, Millis now,
                                                                    const std::string& deviceId, EntryId entry) {
    const auto user = sessionUser(tokenDigest, now);
    if (!user) return std::nullopt;
    return toggleFavorite(*user, deviceId, entry, now);
  }

  // Checks the limits and counts the attempt as a failure in one step, so concurrent
  // attempts cannot all pass the check. None when the attempt must wait; otherwise an id
  // for finishSignIn, which takes the count back when the password was right.
  virtual std::optional<std::int64_t> beginSignIn(const std::string& accountKey, const std::string& address, Millis now,
                                                  const SignInLimits& limits) = 0;
  virtual void finishSignIn(std::int64_t attempt, bool succeeded, Millis now) = 0;
  // Counts a sign-up from the address; false when it has had its share.
  virtual bool admitSignUp(const std::string& address, Millis now, const SignUpLimits& limits) = 0;

  // Drops expired sessions and counters no limit looks at any more.
  virtual void purgeExpired(Millis now, Millis keepCountersSince) = 0;

  virtual int schemaVersion() = 0;
};

// `db` is a SQLite file path or a postgresql:// URL. Creates or upgrades the schema.
// Throws std::runtime_error when the database cannot be used.
std::unique_ptr<AccountStore> openStore(const std::string& db);

inline constexpr int SCHEMA_VERSION = 2;

}  // namespace veltori::account
