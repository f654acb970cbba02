// Accounts, sessions and favorites in one SQLite file. Every change is one transaction,
// so a crash or restart loses nothing that was answered.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace veltori::account {

using UserId = std::int64_t;
using EntryId = std::int64_t;

struct User {
  UserId id = 0;
  std::string email;
  std::string passwordHash;
};

class AccountStore {
 public:
  explicit AccountStore(const std::string& path);  // throws std::runtime_error when the file cannot be used
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // None when the e-mail address is taken (compared without regard to ASCII case).
  std::optional<UserId> createUser(const std::string& email, const std::string& passwordHash);
  std::optional<User> userByEmail(const std::string& email);
  std::optional<User> userById(UserId id);

  void createSession(const std::string& tokenDigest, UserId user, std::int64_t expiresAt);
  std::optional<UserId> sessionUser(const std::string& tokenDigest, std::int64_t now);
  void deleteSession(const std::string& tokenDigest);

  // The account's favorites, the most recently added first (the order the app lists them in).
  std::vector<EntryId> favorites(UserId user);
  // Adds the entry when absent, removes it when present; returns the new list.
  std::vector<EntryId> toggleFavorite(UserId user, const std::string& deviceId, EntryId entry);
  // Adds to the account every favorite last known on this device that it lacks; returns how many.
  int mergeDeviceFavorites(UserId user, const std::string& deviceId);

 private:
  void exec(const char* sql);
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace veltori::account
