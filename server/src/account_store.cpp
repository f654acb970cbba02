#include "account_store.h"

#include <chrono>
#include <stdexcept>

namespace veltori::account {
namespace {

// A prepared statement that finalises itself; values are always bound, never spliced into SQL.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("database error: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& bind(int index, const std::string& value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("database error: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

AccountStore::AccountStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA foreign_keys=ON");
  exec(R"(CREATE TABLE IF NOT EXISTS users (
          id INTEGER PRIMARY KEY,
          email TEXT NOT NULL UNIQUE COLLATE NOCASE,
          password_hash TEXT NOT NULL,
          created_at INTEGER NOT NULL))");
  exec(R"(CREATE TABLE IF NOT EXISTS sessions (
          token_digest TEXT PRIMARY KEY,
          user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
          expires_at INTEGER NOT NULL))");
  exec(R"(CREATE TABLE IF NOT EXISTS favorites (
          user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
          entry_id INTEGER NOT NULL,
          added_at INTEGER NOT NULL,
          seq INTEGER PRIMARY KEY AUTOINCREMENT,
          UNIQUE(user_id, entry_id)))");
  exec(R"(CREATE TABLE IF NOT EXISTS device_favorites (
          device_id TEXT NOT NULL,
          entry_id INTEGER NOT NULL,
          seq INTEGER PRIMARY KEY AUTOINCREMENT,
          UNIQUE(device_id, entry_id)))");
}

AccountStore::~AccountStore() { sqlite3_close(db_); }

void AccountStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("database error: " + message);
  }
}

std::optional<UserId> AccountStore::createUser(const std::string& email, const std::string& passwordHash) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT OR IGNORE INTO users (email, password_hash, created_at) VALUES (?, ?, ?)");
  insert.bind(1, email).bind(2, passwordHash).bind(3, nowMs()).step();
  if (sqlite3_changes(db_) == 0) return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

std::optional<User> AccountStore::userByEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT id, email, password_hash FROM users WHERE email = ?");
  if (!query.bind(1, email).step()) return std::nullopt;
  return User{query.integer(0), query.text(1), query.text(2)};
}

std::optional<User> AccountStore::userById(UserId id) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT id, email, password_hash FROM users WHERE id = ?");
  if (!query.bind(1, id).step()) return std::nullopt;
  return User{query.integer(0), query.text(1), query.text(2)};
}

void AccountStore::createSession(const std::string& tokenDigest, UserId user, std::int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT INTO sessions (token_digest, user_id, expires_at) VALUES (?, ?, ?)");
  insert.bind(1, tokenDigest).bind(2, user).bind(3, expiresAt).step();
}

std::optional<UserId> AccountStore::sessionUser(const std::string& tokenDigest, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT user_id FROM sessions WHERE token_digest = ? AND expires_at > ?");
  if (!query.bind(1, tokenDigest).bind(2, now).step()) return std::nullopt;
  return query.integer(0);
}

void AccountStore::deleteSession(const std::string& tokenDigest) {
  std::lock_guard lock(mutex_);
  Statement(db_, "DELETE FROM sessions WHERE token_digest = ?").bind(1, tokenDigest).step();
}

std::vector<EntryId> AccountStore::favorites(UserId user) {
  std::lock_guard lock(mutex_);
  std::vector<EntryId> out;
  Statement query(db_, "SELECT entry_id FROM favorites WHERE user_id = ? ORDER BY seq DESC");
  query.bind(1, user);
  while (query.step()) out.push_back(query.integer(0));
  return out;
}

std::vector<EntryId> AccountStore::toggleFavorite(UserId user, const std::string& deviceId, EntryId entry) {
  {
    std::lock_guard lock(mutex_);
    exec("BEGIN IMMEDIATE");
    try {
      Statement remove(db_, "DELETE FROM favorites WHERE user_id = ? AND entry_id = ?");
      remove.bind(1, user).bind(2, entry).step();
      const bool removed = sqlite3_changes(db_) > 0;
      if (!removed) {
        Statement(db_, "INSERT INTO favorites (user_id, entry_id, added_at) VALUES (?, ?, ?)")
            .bind(1, user)
            .bind(2, entry)
            .bind(3, nowMs())
            .step();
      }
      // The device's own view follows the same toggle.
      if (removed) {
        Statement(db_, "DELETE FROM device_favorites WHERE device_id = ? AND entry_id = ?").bind(1, deviceId).bind(2, entry).step();
      } else {
        Statement(db_, "INSERT OR IGNORE INTO device_favorites (device_id, entry_id) VALUES (?, ?)")
            .bind(1, deviceId)
            .bind(2, entry)
            .step();
      }
      exec("COMMIT");
    } catch (...) {
      exec("ROLLBACK");
      throw;
    }
  }
  return favorites(user);
}

int AccountStore::mergeDeviceFavorites(UserId user, const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  exec("BEGIN IMMEDIATE");
  try {
    Statement merge(db_, R"(INSERT OR IGNORE INTO favorites (user_id, entry_id, added_at)
                            SELECT ?, entry_id, ? FROM device_favorites WHERE device_id = ? ORDER BY seq)");
    merge.bind(1, user).bind(2, nowMs()).bind(3, deviceId).step();
    const int added = sqlite3_changes(db_);
    exec("COMMIT");
    return added;
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
}

}  // namespace veltori::account
