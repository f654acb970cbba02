// The shared store: a PostgreSQL database that several service instances use at once.
// Changes to one account's favorites and each limit counter are serialised by advisory
// locks on their keys, so they hold across instances. Favorite toggles are committed in
// groups, one transaction sent as one pipeline: a commit's wait for the disk is what a toggle
// costs most.
#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "commit_groups.h"
#include "store_impl.h"

namespace veltori::account {
namespace {

// Owns one PGresult and clears it when destroyed; a move leaves the source holding null, which
// PQclear accepts.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
  Result(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  // Values arrive as text; strtoll gives 0 for a NULL field, since libpq returns an empty string
  // for it.
  std::int64_t integer(int row, int column) const { return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10); }
  std::string text(int row, int column) const {
    return std::string(PQgetvalue(r_, row, column), static_cast<std::size_t>(PQgetlength(r_, row, column)));
  }
  // PQcmdTuples gives the affected row count as text, empty for commands that have none, which
  // atoi reads as 0.
  int changed() const { return std::atoi(PQcmdTuples(r_)); }
  bool null(int row, int column) const { return PQgetisnull(r_, row, column) != 0; }
  PGresult* raw() const { return r_; }

 private:
  PGresult* r_;
};

// Each connection prepares a statement the first time it runs it (keyed by the SQL text's
// address: all statements are literals) and reuses the plan after that.
struct Prepared {
  std::mutex mutex;
  // Maps each connection to its statements, keyed by SQL text address, with the name of each. A
  // connection's entries must be dropped with forget whenever it is reset or finished, because the
  // server no longer has those statements then.
  std::unordered_map<PGconn*, std::unordered_map<const char*, std::string>> names;

  // The statement's name on this connection, preparing it when new.
  std::string nameFor(PGconn* conn, const char* sql, int params) {
    {
      std::lock_guard lock(mutex);
      auto& mine = names[conn];
      // The lookup is done under the lock, but the prepare below runs outside it, so other
      // connections do not wait on this round trip.
      if (const auto it = mine.find(sql); it != mine.end()) return it->second;
    }
    std::string name;
    {
      std::lock_guard lock(mutex);
      // Names count up per connection: its first statement is s0, the next s1.
      name = "s" + std::to_string(names[conn].size());
    }
    PGresult* r = PQprepare(conn, name.c_str(), sql, params, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    // A failed prepare records nothing, so the next call prepares the statement again.
    if (!ok) throw std::runtime_error("database error: " + message);
    std::lock_guard lock(mutex);
    names[conn][sql] = name;
    return name;
  }
  void forget(PGconn* conn) {
    std::lock_guard lock(mutex);
    names.erase(conn);
  }
};

// A function-local static, created on first use and shared by every store in the process.
Prepared& prepared() {
  static Prepared instance;
  return instance;
}

// Values are always passed as parameters, never spliced into SQL.
Result run(PGconn* conn, const char* sql, const std::vector<std::string>& params = {}) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  // Every statement goes through a prepared statement, so BEGIN, COMMIT and ROLLBACK also get
  // names on each connection.
  const std::string name = prepared().nameFor(conn, sql, static_cast<int>(values.size()));
  PGresult* r = PQexecPrepared(conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
  const auto status = PQresultStatus(r);
  // Both statuses count as success: commands report COMMAND_OK and queries report TUPLES_OK.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    throw std::runtime_error("database error: " + message);
  }
  return Result(r);
}

std::string str(std::int64_t v) { return std::to_string(v); }

// Schema steps in order; the schema_version table says which have run.
std::string migration(int version) {
  // Each version's SQL runs once, in order, inside the migration transaction.
  switch (version) {
    case 1:  // accounts, sessions, favorites
      return R"(CREATE TABLE users (
         id BIGSERIAL PRIMARY KEY,
         email TEXT NOT NULL,
         password_hash TEXT NOT NULL,
         created_at BIGINT NOT NULL);
       CREATE UNIQUE INDEX users_email_lower ON users (lower(email));
       CREATE TABLE sessions (
         token_digest TEXT PRIMARY KEY,
         user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         expires_at BIGINT NOT NULL);
       CREATE TABLE favorites (
         user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
         entry_id BIGINT NOT NULL,
         added_at BIGINT NOT NULL,
         seq BIGSERIAL PRIMARY KEY,
         UNIQUE (user_id, entry_id));
       CREATE TABLE device_favorites (
         device_id TEXT NOT NULL,
         entry_id BIGINT NOT NULL,
         seq BIGSERIAL PRIMARY KEY,
         UNIQUE (device_id, entry_id));)";
    case 2:  // e-mail keys, device state per account, limit counters, the toggle functions
      // Step 2 drops the old device table and the lower(email) index, adds a nullable email_key
      // column that migrate fills in afterwards, and appends the shared sync and limit tables
      // using PostgreSQL column types.
      return "ALTER TABLE users ADD COLUMN email_key TEXT;\nDROP INDEX users_email_lower;\nDROP TABLE "
             "device_favorites;\n" +
             syncAndLimitTables({"BIGINT", "BIGSERIAL PRIMARY KEY", "BOOLEAN"}) + R"(
       -- One round trip per toggle; a lock per account serialises its toggles.
       CREATE FUNCTION toggle_favorite(p_user BIGINT, p_device TEXT, p_entry BIGINT, p_now BIGINT)
       RETURNS SETOF BIGINT AS $$
       DECLARE
         removed BOOLEAN;
       BEGIN
         PERFORM pg_advisory_xact_lock(hashtextextended('favorites ' || p_user, 0));
         DELETE FROM favorites WHERE user_id = p_user AND entry_id = p_entry;
         removed := FOUND;
         IF removed THEN
           INSERT INTO favorite_removals (user_id, entry_id, removed_at) VALUES (p_user, p_entry, p_now)
           ON CONFLICT (user_id, entry_id) DO UPDATE SET removed_at = EXCLUDED.removed_at;
         ELSE
           INSERT INTO favorites (user_id, entry_id, added_at) VALUES (p_user, p_entry, p_now);
           DELETE FROM favorite_removals WHERE user_id = p_user AND entry_id = p_entry;
         END IF;
         INSERT INTO device_favorites (user_id, device_id, entry_id, present, changed_at)
         VALUES (p_user, p_device, p_entry, NOT removed, p_now)
         ON CONFLICT (user_id, device_id, entry_id)
         DO UPDATE SET present = EXCLUDED.present, changed_at = EXCLUDED.changed_at;
         RETURN QUERY SELECT f.entry_id FROM favorites f WHERE f.user_id = p_user ORDER BY f.seq DESC;
       END
       $$ LANGUAGE plpgsql;
       -- The same for the account of a live session: no rows without one; with one, a first
       -- row without an entry, then the list.
       CREATE FUNCTION session_toggle_favorite(p_digest TEXT, p_now BIGINT, p_device TEXT, p_entry BIGINT)
       RETURNS SETOF BIGINT AS $$
       DECLARE
         uid BIGINT;
       BEGIN
         SELECT s.user_id INTO uid FROM sessions s WHERE s.token_digest = p_digest AND s.expires_at > p_now;
         IF uid IS NULL THEN
           RETURN;
         END IF;
         RETURN NEXT NULL;
         RETURN QUERY SELECT * FROM toggle_favorite(uid, p_device, p_entry, p_now);
       END
       $$ LANGUAGE plpgsql;)";
    default:
      throw std::logic_error("no such schema step");
  }
}

class PostgresStore final : public AccountStore {
 public:
  // Opens every connection up front. If one fails, those already open are finished before the
  // throw. The schema is then brought up to date in one transaction.
  explicit PostgresStore(const std::string& url, int connections = 16) {
    for (int n = 0; n < connections; ++n) {
      PGconn* conn = PQconnectdb(url.c_str());
      if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        for (PGconn* c : idle_) PQfinish(c);
        throw std::runtime_error("cannot connect to PostgreSQL: " + message);
      }
      idle_.push_back(conn);
    }
    // The pool must be filled before this lease, since Lease waits for an idle connection.
    Lease c(*this);
    transaction(c.conn, [&](PGconn* db) { migrate(db); });
  }
  // Only idle connections are finished, so every Lease must have ended before the store is
  // destroyed.
  ~PostgresStore() override {
    for (PGconn* c : idle_) {
      prepared().forget(c);
      PQfinish(c);
    }
  }

  int schemaVersion() override {
    Lease c(*this);
    // Zero when no version row exists yet.
    return static_cast<int>(run(c.conn, "SELECT COALESCE(MAX(version), 0) FROM schema_version").integer(0, 0));
  }

  std::optional<UserId> createUser(const std::string& emailKey, const std::string& email,
                                   const std::string& passwordHash, Millis now) override {
    Lease c(*this);
    // ON CONFLICT on email_key makes a duplicate key return no row, which is reported as none
    // instead of an error.
    const Result r = run(c.conn,
                         "INSERT INTO users (email_key, email, password_hash, created_at) VALUES ($1, $2, $3, $4) "
                         "ON CONFLICT (email_key) DO NOTHING RETURNING id",
                         {emailKey, email, passwordHash, str(now)});
    if (r.rows() == 0) return std::nullopt;
    return r.integer(0, 0);
  }

  std::optional<User> userByEmailKey(const std::string& emailKey) override {
    Lease c(*this);
    const Result r = run(c.conn, "SELECT id, email, password_hash FROM users WHERE email_key = $1", {emailKey});
    if (r.rows() == 0) return std::nullopt;
    return User{r.integer(0, 0), r.text(0, 1), r.text(0, 2)};
  }

  std::optional<User> userById(UserId id) override {
    Lease c(*this);
    const Result r = run(c.conn, "SELECT id, email, password_hash FROM users WHERE id = $1", {str(id)});
    if (r.rows() == 0) return std::nullopt;
    return User{r.integer(0, 0), r.text(0, 1), r.text(0, 2)};
  }

  void createSession(const std::string& tokenDigest, UserId user, Millis expiresAt) override {
    Lease c(*this);
    run(c.conn, "INSERT INTO sessions (token_digest, user_id, expires_at) VALUES ($1, $2, $3)",
        {tokenDigest, str(user), str(expiresAt)});
  }

  std::optional<UserId> sessionUser(const std::string& tokenDigest, Millis now) override {
    Lease c(*this);
    // The expiry comparison is strict, so a session whose expiry equals now is no longer live.
    const Result r = run(c.conn, "SELECT user_id FROM sessions WHERE token_digest = $1 AND expires_at > $2",
                         {tokenDigest, str(now)});
    if (r.rows() == 0) return std::nullopt;
    return r.integer(0, 0);
  }

  void deleteSession(const std::string& tokenDigest) override {
    Lease c(*this);
    run(c.conn, "DELETE FROM sessions WHERE token_digest = $1", {tokenDigest});
  }

  std::vector<EntryId> favorites(UserId user) override {
    Lease c(*this);
    return favoritesOf(c.conn, user);
  }

  std::vector<EntryId> toggleFavorite(UserId user, const std::string& deviceId, EntryId entry, Millis now) override {
    Lease c(*this);
    // toggle_favorite takes the account's advisory lock itself and returns the list newest first,
    // ordered by seq.
    const Result r =
        run(c.conn, "SELECT * FROM toggle_favorite($1, $2, $3, $4)", {str(user), deviceId, str(entry), str(now)});
    std::vector<EntryId> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.integer(i, 0));
    return out;
  }

  // One round trip each: no rows without a session; with one, a row without an entry first.
  std::optional<std::vector<EntryId>> sessionFavorites(const std::string& tokenDigest, Millis now) override {
    Lease c(*this);
    return sessionList(run(c.conn, SESSION_FAVORITES_SQL, {tokenDigest, str(now)}));
  }

  std::optional<std::vector<EntryId>> sessionToggleFavorite(const std::string& tokenDigest, Millis now,
                                                            const std::string& deviceId, EntryId entry) override {
    PendingToggle mine{tokenDigest, now, deviceId, entry, {}, {}};
    // Joins a commit group; the call returns after some thread has run commitToggles over a group
    // that holds mine, filling in result or error.
    toggles_.submit(mine, [this](const std::vector<PendingToggle*>& group) { commitToggles(group); });
    // A failure of this toggle alone arrives in error; a failure of the whole group's commit is
    // rethrown by submit instead.
    if (mine.error) std::rethrow_exception(mine.error);
    return mine.result;
  }

  int mergeDeviceFavorites(UserId user, const std::string& deviceId, Millis now) override {
    Lease c(*this);
    int added = 0;
    transaction(c.conn, [&](PGconn* db) {
      // The same lock key that toggle_favorite takes, so merges and toggles of one account wait
      // for each other across instances.
      run(db, "SELECT pg_advisory_xact_lock(hashtextextended('favorites ' || $1, 0))", {str(user)});
      // The row count that the statement reports is returned as the number of favorites added.
      added = run(db, MERGE_DEVICE_FAVORITES_SQL, {str(now), str(user), deviceId}).changed();
    });
    return added;
  }

  std::optional<std::int64_t> beginSignIn(const std::string& accountKey, const std::string& address, Millis now,
                                          const SignInLimits& limits) override {
    Lease c(*this);
    std::optional<std::int64_t> attempt;
    transaction(c.conn, [&](PGconn* db) {
      // Account before address, always, so two attempts cannot wait on each other.
      run(db, "SELECT pg_advisory_xact_lock(hashtextextended('sign-in account ' || $1, 0))", {accountKey});
      run(db, "SELECT pg_advisory_xact_lock(hashtextextended('sign-in address ' || $1, 0))", {address});
      // One round trip returns five values: the attempts from this account and address together,
      // from the address, and from the account, all within the window; the account's latest
      // attempt time; and whether this pair signed in successfully within knownAddressFor.
      const Result r = run(db, R"(SELECT
            (SELECT COUNT(*) FROM sign_in_attempts WHERE account_key = $1 AND address = $2 AND at > $3),
            (SELECT COUNT(*) FROM sign_in_attempts WHERE address = $2 AND at > $3),
            (SELECT COUNT(*) FROM sign_in_attempts WHERE account_key = $1 AND at > $3),
            (SELECT COALESCE(MAX(at), 0) FROM sign_in_attempts WHERE account_key = $1 AND at > $3),
            EXISTS (SELECT 1 FROM sign_in_known WHERE account_key = $1 AND address = $2 AND at > $4))",
                           {accountKey, address, str(now - limits.window), str(now - limits.knownAddressFor)});
      // PostgreSQL returns booleans as "t" or "f" in text results.
      SignInCounts counts{r.integer(0, 0), r.integer(0, 1), r.integer(0, 2), r.integer(0, 3), r.text(0, 4) == "t"};
      // A refused attempt records nothing and returns none, while the transaction still commits.
      if (!signInAllowed(counts, now, limits)) return;
      attempt = run(db, "INSERT INTO sign_in_attempts (account_key, address, at) VALUES ($1, $2, $3) RETURNING id",
                    {accountKey, address, str(now)})
                    .integer(0, 0);
    });
    return attempt;
  }

  void finishSignIn(std::int64_t attempt, bool succeeded, Millis now) override {
    // Failed attempts stay recorded and count against later tries until they are purged.
    if (!succeeded) return;
    Lease c(*this);
    transaction(c.conn, [&](PGconn* db) {
      // A success makes the pair known, with now as its time; if the attempt id is gone, nothing
      // is inserted.
      run(db, R"(INSERT INTO sign_in_known (account_key, address, at)
                 SELECT account_key, address, $1 FROM sign_in_attempts WHERE id = $2
                 ON CONFLICT (account_key, address) DO UPDATE SET at = EXCLUDED.at)",
          {str(now), str(attempt)});
      // All earlier attempts of the pair are deleted, so its counts restart at zero.
      run(db, R"(DELETE FROM sign_in_attempts WHERE (account_key, address) IN
                 (SELECT account_key, address FROM sign_in_attempts WHERE id = $1))",
          {str(attempt)});
    });
  }

  bool admitSignUp(const std::string& address, Millis now, const SignUpLimits& limits) override {
    Lease c(*this);
    bool admitted = false;
    transaction(c.conn, [&](PGconn* db) {
      run(db, "SELECT pg_advisory_xact_lock(hashtextextended('sign-up address ' || $1, 0))", {address});
      const auto count =
          run(db, "SELECT COUNT(*) FROM sign_ups WHERE address = $1 AND at > $2", {address, str(now - limits.window)})
              .integer(0, 0);
      // Refused once maxPerAddress sign-ups fall within the window: with a limit of 3, a fourth
      // try inside the window returns false.
      if (count >= limits.maxPerAddress) return;
      run(db, "INSERT INTO sign_ups (address, at) VALUES ($1, $2)", {address, str(now)});
      admitted = true;
    });
    return admitted;
  }

  void purgeExpired(Millis now, Millis keepCountersSince) override {
    Lease c(*this);
    transaction(c.conn, [&](PGconn* db) {
      // Sessions go by their own expiry and counters by the older cutoff, all in one transaction.
      run(db, "DELETE FROM sessions WHERE expires_at <= $1", {str(now)});
      run(db, "DELETE FROM sign_in_attempts WHERE at <= $1", {str(keepCountersSince)});
      run(db, "DELETE FROM sign_ups WHERE at <= $1", {str(keepCountersSince)});
    });
  }

 private:
  struct PendingToggle {
    std::string digest;
    Millis now;
    std::string deviceId;
    EntryId entry;
    std::optional<std::vector<EntryId>> result;  // none without a live session
    // Set by commitToggles when this toggle alone failed; the other toggles in the group keep
    // their results.
    std::exception_ptr error;
  };

  // The session variant looks up the account itself and is used for toggles run one at a time;
  // TOGGLE_SQL serves groups, whose accounts are looked up together first.
  static constexpr const char* SESSION_TOGGLE_SQL = "SELECT * FROM session_toggle_favorite($1, $2, $3, $4)";
  static constexpr const char* TOGGLE_SQL = "SELECT * FROM toggle_favorite($1, $2, $3, $4)";

  void commitToggles(const std::vector<PendingToggle*>& group) {
    Lease c(*this);
    // A single toggle skips the pipeline.
    if (group.size() > 1 && toggleTogether(c.conn, group)) return;
    // Alone, or after a group failed before its commit (so none of it took effect).
    for (PendingToggle* t : group) {
      // Each statement runs in its own implicit transaction, so one failure leaves the others'
      // results in place.
      try {
        t->result = sessionList(run(c.conn, SESSION_TOGGLE_SQL, {t->digest, str(t->now), t->deviceId, str(t->entry)}));
      } catch (...) {
        t->error = std::current_exception();
      }
    }
  }

  // Runs the group's toggles as one transaction in one pipeline. False when the database
  // refused one of them before the commit: nothing took effect, and each is tried alone.
  // Throws when the outcome is unknown (the connection failed).
  static bool toggleTogether(PGconn* db, const std::vector<PendingToggle*>& group) {
    // The sessions' accounts first, so the account locks are taken in account order: two
    // groups (here or in another instance) then never wait on each other in a cycle.
    std::string digests = "{";
    // Builds an array literal such as {ab12,cd34}; a comma is added only once something follows
    // the opening brace.
    for (const PendingToggle* t : group) digests += (digests.size() > 1 ? "," : "") + t->digest;  // hex only
    digests += "}";
    const Result sessions = run(db,
                                "SELECT token_digest, user_id FROM sessions WHERE token_digest = ANY($1::text[]) "
                                "AND expires_at > $2",
                                {digests, str(group.front()->now)});
    std::unordered_map<std::string, UserId> users;
    for (int i = 0; i < sessions.rows(); ++i) users.emplace(sessions.text(i, 0), sessions.integer(i, 1));
    std::vector<std::pair<UserId, PendingToggle*>> work;
    for (PendingToggle* t : group) {
      if (const auto it = users.find(t->digest); it != users.end()) {
        work.emplace_back(it->second, t);
      } else {
        // A missing or expired session gets none, meaning there was no live session.
        t->result = std::nullopt;
      }
    }
    // With no live session in the group there is nothing to commit, and every toggle already has
    // its result.
    if (work.empty()) return true;
    // The sort is stable, so one account's toggles keep their arrival order and are applied in
    // that order.
    std::stable_sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // BEGIN and COMMIT are prepared as well, since the pipeline sends only prepared statements.
    const std::string begin = prepared().nameFor(db, "BEGIN", 0);
    const std::string toggle = prepared().nameFor(db, TOGGLE_SQL, 4);
    const std::string commit = prepared().nameFor(db, "COMMIT", 0);
    std::vector<Result> results;
    try {
      results = pipeline(db, begin, toggle, commit, work);
    } catch (...) {
      // What the connection still holds is unknown: start it afresh.
      if (PQpipelineStatus(db) != PQ_PIPELINE_OFF) {
        // forget comes before the reset, since a reset connection holds no prepared statements.
        prepared().forget(db);
        PQreset(db);
      }
      throw;
    }
    // The last result is COMMIT's, because results hold BEGIN, then each toggle, then COMMIT; with
    // 3 toggles it is results[4].
    if (PQresultStatus(results.back().raw()) != PGRES_COMMAND_OK) {
      // A refused statement leaves the transaction open but failed; end it.
      const Result rollback(PQexec(db, "ROLLBACK"));
      if (PQresultStatus(rollback.raw()) != PGRES_COMMAND_OK) {
        throw std::runtime_error(std::string("database error: ") + PQerrorMessage(db));
      }
      return false;
    }
    for (std::size_t n = 0; n < work.size(); ++n) {
      // Toggle n's result sits at n + 1, after BEGIN's.
      const Result& r = results[n + 1];
      std::vector<EntryId> list;
      list.reserve(static_cast<std::size_t>(r.rows()));
      for (int i = 0; i < r.rows(); ++i) list.push_back(r.integer(i, 0));
      work[n].second->result = std::move(list);
    }
    return true;
  }

  // Sends BEGIN, the toggles and COMMIT without waiting between them; the results in order.
  static std::vector<Result> pipeline(PGconn* db, const std::string& begin, const std::string& toggle,
                                      const std::string& commit,
                                      const std::vector<std::pair<UserId, PendingToggle*>>& work) {
    if (PQenterPipelineMode(db) != 1) throw std::runtime_error("database error: no pipeline");
    const auto send = [&](const std::string& name, const std::vector<std::string>& params) {
      std::vector<const char*> values;
      for (const auto& p : params) values.push_back(p.c_str());
      if (PQsendQueryPrepared(db, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0) !=
          1) {
        throw std::runtime_error(std::string("database error: ") + PQerrorMessage(db));
      }
    };
    send(begin, {});
    for (const auto& [user, t] : work) send(toggle, {str(user), t->deviceId, str(t->entry), str(t->now)});
    send(commit, {});
    // A single sync after all commands. If one command fails, the server skips the rest of the
    // batch up to the sync, and those skipped commands still return results.
    if (PQpipelineSync(db) != 1) throw std::runtime_error(std::string("database error: ") + PQerrorMessage(db));

    // Each command's result, then the end of the pipeline.
    std::vector<Result> results;
    results.reserve(work.size() + 2);
    // Reads exactly work.size() + 2 results, one each for BEGIN, the toggles and COMMIT; after
    // each one, a null marks the end of that command.
    for (std::size_t n = 0; n < work.size() + 2; ++n) {
      PGresult* r = PQgetResult(db);
      if (!r) throw std::runtime_error(std::string("database error: ") + PQerrorMessage(db));
      results.emplace_back(r);
      while (PGresult* extra = PQgetResult(db)) PQclear(extra);  // the command's end
    }
    // The sync's own result is read and cleared so that pipeline mode can be left.
    const Result sync(PQgetResult(db));
    if (PQexitPipelineMode(db) != 1) throw std::runtime_error(std::string("database error: ") + PQerrorMessage(db));
    return results;
  }

  // One connection from the pool for the length of a call.
  struct Lease {
    // Blocks until some connection is idle; with all of them leased, callers wait here.
    explicit Lease(PostgresStore& s) : store(s) {
      std::unique_lock lock(s.mutex_);
      s.available_.wait(lock, [&] { return !s.idle_.empty(); });
      conn = s.idle_.back();
      s.idle_.pop_back();
    }
    ~Lease() {
      // A connection the server dropped is reopened before it is used again.
      if (PQstatus(conn) != CONNECTION_OK) {
        prepared().forget(conn);
        PQreset(conn);
      }
      {
        std::lock_guard lock(store.mutex_);
        // Returned to the pool whatever the reset did, then one waiter is woken.
        store.idle_.push_back(conn);
      }
      store.available_.notify_one();
    }
    PostgresStore& store;
    PGconn* conn = nullptr;
  };

  template <typename Body>
  static void transaction(PGconn* db, Body&& body) {
    // body runs between BEGIN and COMMIT; any exception rolls back, discards the rollback's
    // result, and is rethrown.
    run(db, "BEGIN");
    try {
      body(db);
      run(db, "COMMIT");
    } catch (...) {
      PQclear(PQexec(db, "ROLLBACK"));
      throw;
    }
  }

  static std::optional<std::vector<EntryId>> sessionList(const Result& r) {
    // No row means no live session; a NULL marker row is skipped, so a live session with no
    // favorites gives an empty list.
    if (r.rows() == 0) return std::nullopt;
    std::vector<EntryId> out;
    for (int i = 0; i < r.rows(); ++i) {
      if (!r.null(i, 0)) out.push_back(r.integer(i, 0));
    }
    return out;
  }

  static std::vector<EntryId> favoritesOf(PGconn* db, UserId user) {
    const Result r = run(db, FAVORITES_SQL, {str(user)});
    std::vector<EntryId> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.integer(i, 0));
    return out;
  }

  // Instances starting together take turns; each step runs once.
  static void migrate(PGconn* db) {
    // The lock lasts until the migration transaction ends, so an instance starting at the same
    // time waits and then sees the versions already recorded.
    run(db, "SELECT pg_advisory_xact_lock(hashtextextended('veltori-account schema', 0))");
    run(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    const int from = static_cast<int>(run(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version").integer(0, 0));
    if (from > SCHEMA_VERSION) throw std::runtime_error("the database was made by a newer version of this service");
    for (int version = from + 1; version <= SCHEMA_VERSION; ++version) {
      // PQexec is used because run prepares statements, and a prepared statement holds only one
      // command.
      PGresult* r = PQexec(db, migration(version).c_str());  // several statements, no parameters
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      const std::string message = PQresultErrorMessage(r);
      PQclear(r);
      if (!ok) throw std::runtime_error("database upgrade failed: " + message);
      // Keys are filled after step 2's SQL and before its version row, so the unique index is
      // built only once every row has a key.
      if (version == 2) fillEmailKeys(db);
      run(db, "INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(version)});
    }
  }

  static void fillEmailKeys(PGconn* db) {
    const Result rows = run(db, "SELECT id, email FROM users ORDER BY id");
    std::vector<std::pair<UserId, std::string>> users;
    for (int i = 0; i < rows.rows(); ++i) users.emplace_back(rows.integer(i, 0), rows.text(i, 1));
    // Writes back each user's key as paired with its id by assignEmailKeys.
    for (const auto& [id, key] : assignEmailKeys(users)) {
      run(db, "UPDATE users SET email_key = $1 WHERE id = $2", {key, str(id)});
    }
    // Created after the backfill, so existing rows must already have distinct keys.
    run(db, "CREATE UNIQUE INDEX users_email_key ON users (email_key)");
  }

  // Connections not currently leased, guarded by mutex_; available_ is signalled each time one is
  // returned.
  std::vector<PGconn*> idle_;
  std::mutex mutex_;
  std::condition_variable available_;
  // Shared by every sessionToggleFavorite call on this store.
  CommitGroups<PendingToggle> toggles_;
};

}  // namespace

// The pool has the constructor's default of 16 connections.
std::unique_ptr<AccountStore> openPostgresStore(const std::string& url) { return std::make_unique<PostgresStore>(url); }

}  // namespace veltori::account
