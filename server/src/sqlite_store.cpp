// The embedded store: one SQLite file, readable by its owner only.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "account_store.h"
#include "commit_groups.h"
#include "store_impl.h"

namespace veltori::account {
namespace {

using StatementCache = std::unordered_map<const char*, sqlite3_stmt*>;

// A prepared statement, kept for reuse (keyed by its SQL text's address) and reset after
// each use; values are always bound, never spliced into SQL.
class Statement {
 public:
  // operator[] creates an empty slot; if preparing fails, that slot is erased so a later call
  // retries instead of finding a null statement. Keys are addresses, so equal text at another
  // address is prepared again.
  Statement(sqlite3* db, StatementCache& cache, const char* sql) {
    auto& slot = cache[sql];
    if (!slot && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
      cache.erase(sql);
      throw std::runtime_error(std::string("database error: ") + sqlite3_errmsg(db));
    }
    stmt_ = slot;
  }
  // Reset and cleared, the cached handle is fresh for its next user; two live Statements with one
  // SQL on one connection would share that handle.
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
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
  // True for each row and false once done; any other result code throws with the connection's
  // message.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("database error: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  sqlite3_stmt* raw() const { return stmt_; }
  // A NULL column gives an empty string; the length comes from column_bytes, read after
  // column_text, so embedded zero bytes are kept.
  std::string text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Schema steps in order; the file's user_version says how many have run.
std::string migration(int version) {
  switch (version) {
    case 1:  // accounts, sessions, favorites
      return R"(CREATE TABLE IF NOT EXISTS users (
         id INTEGER PRIMARY KEY,
         email TEXT NOT NULL UNIQUE COLLATE NOCASE,
         password_hash TEXT NOT NULL,
         created_at INTEGER NOT NULL);
       CREATE TABLE IF NOT EXISTS sessions (
         token_digest TEXT PRIMARY KEY,
         user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         expires_at INTEGER NOT NULL);
       CREATE TABLE IF NOT EXISTS favorites (
         user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         entry_id INTEGER NOT NULL,
         added_at INTEGER NOT NULL,
         seq INTEGER PRIMARY KEY AUTOINCREMENT,
         UNIQUE(user_id, entry_id));
       CREATE TABLE IF NOT EXISTS device_favorites (
         device_id TEXT NOT NULL,
         entry_id INTEGER NOT NULL,
         seq INTEGER PRIMARY KEY AUTOINCREMENT,
         UNIQUE(device_id, entry_id));)";
    // Step 2 drops the old device_favorites table and appends the tables that syncAndLimitTables
    // builds from the given column types; migrate runs fillEmailKeys after it and before recording
    // the version.
    case 2:  // e-mail keys, device state per account, limit counters. The old device table
             // had no account column and cannot be attributed.
      return "ALTER TABLE users ADD COLUMN email_key TEXT;\nDROP TABLE device_favorites;\n" +
             syncAndLimitTables({"INTEGER", "INTEGER PRIMARY KEY", "INTEGER"});
    default:
      throw std::logic_error("no such schema step");
  }
}

// The database file and its -wal and -shm companions hold password hashes and session
// digests: owner only. SQLite gives the companions the main file's mode.
void restrictFile(const std::string& path) {
  // O_CREAT with 0600 creates a missing file owner-only before SQLite opens it; fchmod then also
  // narrows the mode of a file that already existed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open database " + path);
  ::fchmod(fd, 0600);
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::chmod((path + suffix).c_str(), 0600);
}

sqlite3* openConnection(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX drops SQLite's own locking, so each connection must be used by one thread
  // at a time: the writer under mutex_, each reader through a lease.
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // A failed open may still return a handle, which is closed here; a null handle means SQLite
    // could not allocate one.
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  sqlite3_busy_timeout(db, 5000);
  return db;
}

// A connection that only reads, with its own statements. In WAL mode readers see the last
// commit and never wait for a writer, so lists are not held up by a commit's fsync.
struct Reader {
  sqlite3* db = nullptr;
  StatementCache cache;
};

class SqliteStore final : public AccountStore {
 public:
  // The file gets its mode before SQLite opens it, WAL is set before any reader is opened, and
  // foreign_keys is per connection, which the writer's cascading deletes need.
  explicit SqliteStore(const std::string& path) : path_(path) {
    restrictFile(path);
    db_ = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA foreign_keys=ON");
    migrate();
  }
  // Statements are finalized before each close, since sqlite3_close refuses a connection that
  // still has them; no lease may be live at this point.
  ~SqliteStore() override {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
    for (Reader* r : readers_) {
      for (auto& [sql, stmt] : r->cache) sqlite3_finalize(stmt);
      sqlite3_close(r->db);
      delete r;
    }
  }

  int schemaVersion() override {
    ReadLease r(*this);
    Statement q(r->db, r->cache, "PRAGMA user_version");
    q.step();
    return static_cast<int>(q.integer(0));
  }

  std::optional<UserId> createUser(const std::string& emailKey, const std::string& email,
                                   const std::string& passwordHash, Millis now) override {
    std::optional<UserId> id;
    transaction([&] {
      Statement insert(db_, cache_,
                       "INSERT OR IGNORE INTO users (email_key, email, password_hash, created_at) VALUES (?, ?, ?, ?)");
      insert.bind(1, emailKey).bind(2, email).bind(3, passwordHash).bind(4, now).step();
      // INSERT OR IGNORE turns a clash on a unique column into no row, so changes stays 0 and
      // nullopt is returned. Reading changes on db_ is exact because bodies run one at a time
      // under the writer lock.
      if (sqlite3_changes(db_) > 0) id = sqlite3_last_insert_rowid(db_);
    });
    return id;
  }

  std::optional<User> userByEmailKey(const std::string& emailKey) override {
    ReadLease r(*this);
    Statement query(r->db, r->cache, "SELECT id, email, password_hash FROM users WHERE email_key = ?");
    if (!query.bind(1, emailKey).step()) return std::nullopt;
    return User{query.integer(0), query.text(1), query.text(2)};
  }

  std::optional<User> userById(UserId id) override {
    ReadLease r(*this);
    Statement query(r->db, r->cache, "SELECT id, email, password_hash FROM users WHERE id = ?");
    if (!query.bind(1, id).step()) return std::nullopt;
    return User{query.integer(0), query.text(1), query.text(2)};
  }

  void createSession(const std::string& tokenDigest, UserId user, Millis expiresAt) override {
    transaction([&] {
      // A plain INSERT: a repeated digest breaks the primary key, and that error reaches the
      // caller through the pending write.
      Statement(db_, cache_, "INSERT INTO sessions (token_digest, user_id, expires_at) VALUES (?, ?, ?)")
          .bind(1, tokenDigest)
          .bind(2, user)
          .bind(3, expiresAt)
          .step();
    });
  }

  std::optional<UserId> sessionUser(const std::string& tokenDigest, Millis now) override {
    ReadLease r(*this);
    Statement query(r->db, r->cache, "SELECT user_id FROM sessions WHERE token_digest = ? AND expires_at > ?");
    if (!query.bind(1, tokenDigest).bind(2, now).step()) return std::nullopt;
    return query.integer(0);
  }

  void deleteSession(const std::string& tokenDigest) override {
    transaction(
        [&] { Statement(db_, cache_, "DELETE FROM sessions WHERE token_digest = ?").bind(1, tokenDigest).step(); });
  }

  std::vector<EntryId> favorites(UserId user) override {
    ReadLease r(*this);
    return favoritesOf(r->db, r->cache, user);
  }

  // One statement: no rows without a session; with one, a row without an entry first.
  std::optional<std::vector<EntryId>> sessionFavorites(const std::string& tokenDigest, Millis now) override {
    ReadLease r(*this);
    Statement query(r->db, r->cache, SESSION_FAVORITES_SQL);
    query.bind(1, tokenDigest).bind(2, now);
    // No first row means no live session; an empty list means a session without favorites. A row
    // whose first column is NULL is the session marker and is skipped.
    if (!query.step()) return std::nullopt;
    std::vector<EntryId> out;
    do {
      if (sqlite3_column_type(query.raw(), 0) != SQLITE_NULL) out.push_back(query.integer(0));
    } while (query.step());
    return out;
  }

  std::vector<EntryId> toggleFavorite(UserId user, const std::string& deviceId, EntryId entry, Millis now) override {
    std::vector<EntryId> list;
    transaction([&] {
      // The delete decides the direction. A removal records or refreshes a tombstone in
      // favorite_removals; an add inserts the row and clears any tombstone for that entry.
      Statement(db_, cache_, "DELETE FROM favorites WHERE user_id = ? AND entry_id = ?")
          .bind(1, user)
          .bind(2, entry)
          .step();
      const bool removed = sqlite3_changes(db_) > 0;
      if (removed) {
        Statement(db_, cache_,
                  "INSERT OR REPLACE INTO favorite_removals (user_id, entry_id, removed_at) VALUES (?, ?, ?)")
            .bind(1, user)
            .bind(2, entry)
            .bind(3, now)
            .step();
      } else {
        Statement(db_, cache_, "INSERT INTO favorites (user_id, entry_id, added_at) VALUES (?, ?, ?)")
            .bind(1, user)
            .bind(2, entry)
            .bind(3, now)
            .step();
        Statement(db_, cache_, "DELETE FROM favorite_removals WHERE user_id = ? AND entry_id = ?")
            .bind(1, user)
            .bind(2, entry)
            .step();
      }
      // Records this device's latest direction for the entry: present is 1 for an add and 0 for a
      // removal.
      Statement(db_, cache_,
                R"(INSERT OR REPLACE INTO device_favorites (user_id, device_id, entry_id, present, changed_at)
                        VALUES (?, ?, ?, ?, ?))")
          .bind(1, user)
          .bind(2, deviceId)
          .bind(3, entry)
          .bind(4, removed ? 0 : 1)
          .bind(5, now)
          .step();
      // The list is read on the writer inside the transaction, so it already holds this change; a
      // reader would see only the last commit.
      list = favoritesOf(db_, cache_, user);
    });
    return list;
  }

  int mergeDeviceFavorites(UserId user, const std::string& deviceId, Millis now) override {
    int added = 0;
    transaction([&] {
      Statement(db_, cache_, MERGE_DEVICE_FAVORITES_SQL).bind(1, now).bind(2, user).bind(3, deviceId).step();
      added = sqlite3_changes(db_);
    });
    return added;
  }

  std::optional<std::int64_t> beginSignIn(const std::string& accountKey, const std::string& address, Millis now,
                                          const SignInLimits& limits) override {
    std::optional<std::int64_t> attempt;
    transaction([&] {
      // Counts cover attempts strictly after now minus the window: with a 60000 ms window at now
      // 1000000, an attempt at 940000 no longer counts.
      const Millis since = now - limits.window;
      SignInCounts counts;
      {
        Statement q(db_, cache_,
                    "SELECT COUNT(*), COALESCE(MAX(at), 0) FROM sign_in_attempts WHERE account_key = ? AND at > ?");
        q.bind(1, accountKey).bind(2, since).step();
        counts.account = q.integer(0);
        counts.accountLast = q.integer(1);
      }
      {
        Statement q(db_, cache_,
                    "SELECT COUNT(*) FROM sign_in_attempts WHERE account_key = ? AND address = ? AND at > ?");
        q.bind(1, accountKey).bind(2, address).bind(3, since).step();
        counts.pair = q.integer(0);
      }
      {
        Statement q(db_, cache_, "SELECT COUNT(*) FROM sign_in_attempts WHERE address = ? AND at > ?");
        q.bind(1, address).bind(2, since).step();
        counts.address = q.integer(0);
      }
      {
        Statement q(db_, cache_, "SELECT 1 FROM sign_in_known WHERE account_key = ? AND address = ? AND at > ?");
        counts.knownAddress = q.bind(1, accountKey).bind(2, address).bind(3, now - limits.knownAddressFor).step();
      }
      // A refused sign-in records nothing and returns nullopt. Counting and inserting run in one
      // write transaction, so two concurrent attempts cannot both act on the old counts.
      if (!signInAllowed(counts, now, limits)) return;
      // Every allowed attempt is counted before its outcome is known; finishSignIn removes it only
      // on success.
      Statement(db_, cache_, "INSERT INTO sign_in_attempts (account_key, address, at) VALUES (?, ?, ?)")
          .bind(1, accountKey)
          .bind(2, address)
          .bind(3, now)
          .step();
      attempt = sqlite3_last_insert_rowid(db_);
    });
    return attempt;
  }

  void finishSignIn(std::int64_t attempt, bool succeeded, Millis now) override {
    // A failed attempt keeps its row, so it goes on counting until it leaves the window or is
    // purged.
    if (!succeeded) return;
    transaction([&] {
      // The known pair is copied from the attempt row first, because the next statement deletes
      // that row; an unknown attempt id makes both statements do nothing.
      Statement(db_, cache_, R"(INSERT OR REPLACE INTO sign_in_known (account_key, address, at)
                        SELECT account_key, address, ? FROM sign_in_attempts WHERE id = ?)")
          .bind(1, now)
          .bind(2, attempt)
          .step();
      // A right password clears that pair's failures; those from elsewhere still count.
      Statement(db_, cache_, R"(DELETE FROM sign_in_attempts WHERE (account_key, address) IN
                        (SELECT account_key, address FROM sign_in_attempts WHERE id = ?))")
          .bind(1, attempt)
          .step();
    });
  }

  bool admitSignUp(const std::string& address, Millis now, const SignUpLimits& limits) override {
    bool admitted = false;
    transaction([&] {
      Statement q(db_, cache_, "SELECT COUNT(*) FROM sign_ups WHERE address = ? AND at > ?");
      q.bind(1, address).bind(2, now - limits.window).step();
      // Refusal leaves no row. With maxPerAddress 3 and two sign-ups in the window, the count 2
      // admits this one and a fourth is refused.
      if (q.integer(0) >= limits.maxPerAddress) return;
      Statement(db_, cache_, "INSERT INTO sign_ups (address, at) VALUES (?, ?)").bind(1, address).bind(2, now).step();
      admitted = true;
    });
    return admitted;
  }

  void purgeExpired(Millis now, Millis keepCountersSince) override {
    transaction([&] {
      // Sessions go at their expiry; the attempt and sign-up counters go once they are at or
      // before keepCountersSince. sign_in_known rows are left in place.
      Statement(db_, cache_, "DELETE FROM sessions WHERE expires_at <= ?").bind(1, now).step();
      Statement(db_, cache_, "DELETE FROM sign_in_attempts WHERE at <= ?").bind(1, keepCountersSince).step();
      Statement(db_, cache_, "DELETE FROM sign_ups WHERE at <= ?").bind(1, keepCountersSince).step();
    });
  }

 private:
  // sqlite3_exec runs every statement in the text, so multi-statement migration scripts can go
  // through here; the error text is freed with sqlite3_free.
  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error("database error: " + message);
    }
  }

  // Writes are committed in groups (`CommitGroups`): each caller's change runs in its own
  // savepoint, and one commit covers every change queued while the previous commit was on disk.
  struct PendingWrite {
    // body runs the caller's change; commitGroup sets error when that change or the whole group's
    // commit fails.
    std::function<void()> body;
    std::exception_ptr error;
  };

  template <typename Body>
  void transaction(Body&& body) {
    PendingWrite mine;
    // The wrapper captures body by reference and mine lives on this stack, so both must outlive
    // the batch that runs them; error is read after submit returns.
    mine.body = [&] { body(); };
    groups_.submit(mine, [this](const std::vector<PendingWrite*>& batch) { commitGroup(batch); });
    if (mine.error) std::rethrow_exception(mine.error);
  }

  void commitGroup(const std::vector<PendingWrite*>& batch) {
    std::lock_guard lock(mutex_);
    try {
      // BEGIN IMMEDIATE takes the write lock at once, so the batch cannot fail later while
      // upgrading a read lock.
      exec("BEGIN IMMEDIATE");
      for (PendingWrite* w : batch) {
        // If one write's body throws, only its changes are rolled back and only its caller gets
        // the exception. Example: of three writes the second breaks a constraint; the first and
        // third still commit.
        exec("SAVEPOINT one_write");
        try {
          w->body();
          exec("RELEASE one_write");
        } catch (...) {
          w->error = std::current_exception();
          sqlite3_exec(db_, "ROLLBACK TO one_write; RELEASE one_write", nullptr, nullptr, nullptr);
        }
      }
      exec("COMMIT");
    } catch (...) {
      // If BEGIN, a savepoint or COMMIT fails, everything is rolled back, and each write without
      // its own error gets this one, so no caller reports changes that were lost.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      for (PendingWrite* w : batch) {
        if (!w->error) w->error = std::current_exception();
      }
    }
  }

  // For the schema upgrade, before any other use.
  template <typename Body>
  void directTransaction(Body&& body) {
    exec("BEGIN IMMEDIATE");
    try {
      body();
      exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // A reader connection for the length of a call; a new one is opened when all are busy.
  class ReadLease {
   public:
    // An idle connection is taken under readersMutex_; only when none is idle is a new one opened,
    // outside the lock, so a slow open does not hold up other leases.
    explicit ReadLease(SqliteStore& store) : store_(store) {
      {
        std::lock_guard lock(store.readersMutex_);
        if (!store.idleReaders_.empty()) {
          reader_ = store.idleReaders_.back();
          store.idleReaders_.pop_back();
          return;
        }
      }
      auto fresh = std::make_unique<Reader>();
      fresh->db = openConnection(store.path_, SQLITE_OPEN_READWRITE);
      // query_only makes this connection refuse writes, though it is opened read-write.
      sqlite3_exec(fresh->db, "PRAGMA query_only=ON", nullptr, nullptr, nullptr);
      std::lock_guard lock(store.readersMutex_);
      // Registered in readers_ so the store's destructor closes it; connections stay open until
      // then, so their number grows to the peak of concurrent reads.
      store.readers_.push_back(fresh.get());
      reader_ = fresh.release();
    }
    ~ReadLease() {
      std::lock_guard lock(store_.readersMutex_);
      store_.idleReaders_.push_back(reader_);
    }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;
    Reader* operator->() const { return reader_; }

   private:
    SqliteStore& store_;
    Reader* reader_ = nullptr;
  };

  // Takes the connection and its cache as parameters, so it serves reader leases and the writer
  // inside a transaction alike.
  static std::vector<EntryId> favoritesOf(sqlite3* db, StatementCache& cache, UserId user) {
    std::vector<EntryId> out;
    Statement query(db, cache, FAVORITES_SQL);
    query.bind(1, user);
    while (query.step()) out.push_back(query.integer(0));
    return out;
  }

  void migrate() {
    // All steps run in one write transaction, user_version included, so a failed step leaves the
    // file at its old version and schema. A fresh file reads 0 and runs every step from 1.
    transaction([&] {
      int from = 0;
      {
        Statement q(db_, cache_, "PRAGMA user_version");
        q.step();
        from = static_cast<int>(q.integer(0));
      }
      // A version above SCHEMA_VERSION is refused rather than used with a schema this code does
      // not know.
      if (from > SCHEMA_VERSION) throw std::runtime_error("the database was made by a newer version of this service");
      for (int version = from + 1; version <= SCHEMA_VERSION; ++version) {
        exec(migration(version).c_str());
        if (version == 2) fillEmailKeys();
        exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
      }
    });
  }

  void fillEmailKeys() {
    // Every row is read and the query finished before any update runs, since the selecting
    // statement is reset when its scope ends.
    std::vector<std::pair<UserId, std::string>> users;
    {
      Statement q(db_, cache_, "SELECT id, email FROM users ORDER BY id");
      while (q.step()) users.emplace_back(q.integer(0), q.text(1));
    }
    for (const auto& [id, key] : assignEmailKeys(users)) {
      Statement(db_, cache_, "UPDATE users SET email_key = ? WHERE id = ?").bind(1, key).bind(2, id).step();
    }
    // The unique index is built only after every key is filled in; duplicate keys from
    // assignEmailKeys make it fail, which rolls back the whole upgrade.
    exec("CREATE UNIQUE INDEX users_email_key ON users (email_key)");
  }

  std::string path_;
  sqlite3* db_ = nullptr;  // the one writer
  StatementCache cache_;
  // Guards db_ and cache_ for a whole group.
  std::mutex mutex_;  // the writer
  std::mutex readersMutex_;
  std::vector<Reader*> readers_;  // all, owned
  std::vector<Reader*> idleReaders_;
  CommitGroups<PendingWrite> groups_;
};

}  // namespace

// The constructor restricts, opens and migrates the file, so any of those failures throws from
// here.
std::unique_ptr<AccountStore> openSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace veltori::account
