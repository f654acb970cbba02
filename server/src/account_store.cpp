/*
 * Picks a store backend from the database string, builds the schema text for the favorites-sync
 * and limit-counter tables in either SQL dialect, and gives each existing account a unique e-mail
 * key. The keys are unique even when two stored addresses normalise to the same one.
 */
#include "account_store.h"

#include <cstdio>

#include "email.h"
#include "store_impl.h"

namespace veltori::account {

std::unique_ptr<AccountStore> openStore(const std::string& db) {
  // Only these two URL prefixes select PostgreSQL; any other string, a URL with another scheme
  // included, is opened as a SQLite file path.
  if (db.starts_with("postgresql://") || db.starts_with("postgres://")) return openPostgresStore(db);
  return openSqliteStore(db);
}

// The column types come from `t`, so one text serves both dialects. The last statement indexes
// `sessions`, so this must run after that table is created.
std::string syncAndLimitTables(const SqlTypes& t) {
  const std::string integer = t.integer;
  return "CREATE TABLE device_favorites (\n"
         "  user_id " +
         integer +
         " NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n"
         "  device_id TEXT NOT NULL,\n"
         "  entry_id " +
         integer +
         " NOT NULL,\n"
         "  present " +
         t.boolean +
         " NOT NULL,\n"
         "  changed_at " +
         integer +
         " NOT NULL,\n"
         "  PRIMARY KEY (user_id, device_id, entry_id));\n"
         "CREATE TABLE favorite_removals (\n"
         "  user_id " +
         integer +
         " NOT NULL REFERENCES users(id) ON DELETE CASCADE,\n"
         "  entry_id " +
         integer +
         " NOT NULL,\n"
         "  removed_at " +
         integer +
         " NOT NULL,\n"
         "  PRIMARY KEY (user_id, entry_id));\n"
         "CREATE TABLE sign_in_attempts (\n"
         "  id " +
         t.rowId +
         ",\n"
         "  account_key TEXT NOT NULL,\n"
         "  address TEXT NOT NULL,\n"
         "  at " +
         integer +
         " NOT NULL);\n"
         "CREATE INDEX sign_in_attempts_account ON sign_in_attempts (account_key, at);\n"
         "CREATE INDEX sign_in_attempts_address ON sign_in_attempts (address, at);\n"
         "CREATE TABLE sign_in_known (\n"
         "  account_key TEXT NOT NULL,\n"
         "  address TEXT NOT NULL,\n"
         "  at " +
         integer +
         " NOT NULL,\n"
         "  PRIMARY KEY (account_key, address));\n"
         "CREATE TABLE sign_ups (address TEXT NOT NULL, at " +
         integer +
         " NOT NULL);\n"
         "CREATE INDEX sign_ups_address ON sign_ups (address, at);\n"
         "CREATE INDEX sessions_expiry ON sessions (expires_at);\n";
}

std::vector<std::pair<UserId, std::string>> assignEmailKeys(const std::vector<std::pair<UserId, std::string>>& users) {
  std::vector<std::pair<UserId, std::string>> keys;
  for (const auto& [id, email] : users) {
    // An address emailKey cannot normalise keys as itself, unchanged.
    std::string key = emailKey(email).value_or(email);
    // Checks only keys already handed out, so the account earlier in `users` keeps a shared key.
    // This costs one pass over `keys` per account.
    for (const auto& [earlier, taken] : keys) {
      if (taken == key) {
        std::fprintf(stderr,
                     "veltori-account: account %lld shares its e-mail key with account %lld; the older keeps it\n",
                     static_cast<long long>(id), static_cast<long long>(earlier));
        // Example: if ids 3 and 7 share key k, id 7 gets byte 0x01, "7", byte 0x01, then k. The id
        // makes it distinct from k.
        key = "\x01" + std::to_string(id) + "\x01" + key;
        break;
      }
    }
    keys.emplace_back(id, std::move(key));
  }
  return keys;
}

}  // namespace veltori::account
