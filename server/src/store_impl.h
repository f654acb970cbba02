// Shared by the two stores: the limit rule, the statements and schema steps both run (in
// SQL both dialects read: SQLite numbers `$1`, `$2`... in order of first use, so each
// statement uses them in that order), the e-mail key upgrade, and their constructors.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "account_store.h"

namespace veltori::account {

struct SignInCounts {
  std::int64_t pair = 0, address = 0, account = 0;
  Millis accountLast = 0;
  bool knownAddress = false;
};

inline bool signInAllowed(const SignInCounts& c, Millis now, const SignInLimits& limits) {
  if (c.pair >= limits.maxPairFailures || c.address >= limits.maxAddressFailures) return false;
  if (c.knownAddress || c.account < limits.backoffAfter) return true;
  const auto doublings = std::min<std::int64_t>(c.account - limits.backoffAfter, 20);
  const Millis wait = std::min<Millis>(limits.backoffBase << doublings, limits.maxBackoff);
  return now - c.accountLast >= wait;
}

// Adds to the account (`$2`) what device `$3` last held for it and the account lacks, unless
// it was removed since; `$1` is now.
inline constexpr const char* MERGE_DEVICE_FAVORITES_SQL = R"(INSERT INTO favorites (user_id, entry_id, added_at)
    SELECT d.user_id, d.entry_id, $1 FROM device_favorites d
    WHERE d.user_id = $2 AND d.device_id = $3 AND d.present
      AND NOT EXISTS (SELECT 1 FROM favorite_removals r
                      WHERE r.user_id = d.user_id AND r.entry_id = d.entry_id AND r.removed_at >= d.changed_at)
    ORDER BY d.changed_at
    ON CONFLICT (user_id, entry_id) DO NOTHING)";

// The account's favorites, the most recently added first.
inline constexpr const char* FAVORITES_SQL = "SELECT entry_id FROM favorites WHERE user_id = $1 ORDER BY seq DESC";

// The favorites of session `$1`'s account if it lives at `$2`: no rows without such a session;
// with one, a first row without an entry, then the list. One statement, one round trip.
inline constexpr const char* SESSION_FAVORITES_SQL = R"(SELECT f.entry_id FROM sessions s
    LEFT JOIN favorites f ON f.user_id = s.user_id
    WHERE s.token_digest = $1 AND s.expires_at > $2
    ORDER BY f.seq IS NOT NULL, f.seq DESC)";

// Column types in each store's dialect.
struct SqlTypes {
  const char* integer;  // 64-bit
  const char* rowId;    // a generated 64-bit primary key
  const char* boolean;
};

// Schema step 2's new tables, the same in both stores but for the column types: device state
// per (account, device) with removals kept, and the limit counters.
std::string syncAndLimitTables(const SqlTypes& types);

// The e-mail keys for accounts made before keys existed, given (id, address) oldest first.
// Where two addresses now share a key, the older keeps it and the later ones get a key no
// address can produce (and a line on stderr).
std::vector<std::pair<UserId, std::string>> assignEmailKeys(const std::vector<std::pair<UserId, std::string>>& users);

std::unique_ptr<AccountStore> openSqliteStore(const std::string& path);
std::unique_ptr<AccountStore> openPostgresStore(const std::string& url);

}  // namespace veltori::account
