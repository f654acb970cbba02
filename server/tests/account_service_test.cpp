/*
 * Runs the same account-service tests against the SQLite and the PostgreSQL store, chosen by the
 * suite parameter, and then a few tests that run against SQLite only. Each parameterized test gets
 * its own database and temporary directory in SetUp. It then mostly drives the service through
 * HTTP-style requests via api().send and checks statuses, JSON bodies, cookies and headers. Some
 * tests bypass the HTTP layer and call the store directly to check concurrency and connection
 * behaviour. The SQLite-only tests check file permissions, the upgrade of a database with the
 * first schema, and the token and password helpers.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "email.h"
#include "test_service.h"

namespace veltori::account::testing {
namespace {

// The same behaviour is expected of both stores.
class AccountServiceTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Crypto must be initialised before any request, because registration hashes passwords and
  // issues session tokens.
  void SetUp() override {
    ASSERT_TRUE(initCrypto());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The database name joins the process id with a hash of suite and test name, reduced modulo
    // 1000000007. Concurrent test processes and different tests therefore do not share a database.
    dbName_ =
        "t" + std::to_string(::getpid()) + "_" +
        std::to_string(std::hash<std::string>{}(std::string(info->test_suite_name()) + info->name()) % 1000000007);
    dir_ = std::filesystem::temp_directory_path() / ("veltori-account-" + dbName_);
    // Leftovers from an earlier run that stopped before TearDown are removed first, so each test
    // starts with an empty directory.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = freshDatabase(GetParam(), dir_, dbName_);
    start();
  }
  // The service is released before the database is dropped, so none of its connections still hold
  // the database while it goes.
  void TearDown() override {
    service_.reset();
    dropDatabase(GetParam(), dbName_);
    std::filesystem::remove_all(dir_);
  }
  // Tests call this again with changed options, or to simulate a restart. The old instance is
  // destroyed before the new one opens the same database.
  void start(ServiceOptions options = testOptions()) {
    service_.reset();
    service_ = std::make_unique<RunningService>(db_, std::move(options));
  }
  RunningService& api() { return *service_; }
  bool sqlite() const { return GetParam() == "sqlite"; }

  std::string dbName_, db_;
  std::filesystem::path dir_;
  std::unique_ptr<RunningService> service_;
};

TEST_P(AccountServiceTest, RegisterMeLogout) {
  const Reply signedUp = api().send("POST", "/api/auth/register", credentials("Ann@Example.org", "correct horse"));
  ASSERT_EQ(signedUp.status, 200);
  EXPECT_STREQ(signedUp.json["user"]["email"].GetString(), "Ann@Example.org");
  EXPECT_EQ(signedUp.json["merged"].GetInt(), 0);
  // The session cookie must not be readable by scripts. Over plain HTTP the Secure attribute is
  // absent, so SameSite must be Lax.
  EXPECT_NE(signedUp.setCookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(signedUp.setCookie.find("SameSite=Lax"), std::string::npos);  // plain HTTP: no Secure, so not None
  EXPECT_EQ(signedUp.headers.count("Strict-Transport-Security"), 0u);
  // The cookie is replayed on later requests to act as the signed-in browser.
  const std::string cookie = cookieOf(signedUp);

  const Reply me = api().send("GET", "/api/auth/me", "", cookie);
  ASSERT_EQ(me.status, 200);
  EXPECT_STREQ(me.json["user"]["email"].GetString(), "Ann@Example.org");
  EXPECT_EQ(me.headers.find("Access-Control-Allow-Origin")->second, ORIGIN);
  EXPECT_EQ(me.headers.find("Access-Control-Allow-Credentials")->second, "true");

  EXPECT_EQ(api().send("POST", "/api/auth/logout", "", cookie).status, 200);
  // After logout the same cookie no longer names a session, and /me reports a null user rather
  // than failing.
  EXPECT_TRUE(api().send("GET", "/api/auth/me", "", cookie).json["user"].IsNull());
  // Logging out without a session still answers.
  EXPECT_EQ(api().send("POST", "/api/auth/logout").status, 200);
}

TEST_P(AccountServiceTest, RegistrationRefusals) {
  // This first account is what the "taken, other case" row collides with, which shows that the
  // taken-address check ignores letter case.
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")).status, 200);
  struct Case {
    const char* name;
    std::string body;
    int status;
    const char* code;
  };
  // The ideograph row needs a character count: seven ideographs take 21 bytes in UTF-8, which
  // would pass a byte-length rule, yet the password must still be refused.
  const std::vector<Case> cases = {
      {"taken, other case", credentials("ANN@example.org", "password2"), 409, "email-taken"},
      {"seven characters", credentials("bob@example.org", "passwor"), 400, "weak-password"},
      {"seven ideographs are seven characters", credentials("bob@example.org", "密码密码密码密"), 400, "weak-password"},
      {"no at sign", credentials("bob.example.org", "password1"), 400, "invalid-email"},
      {"not JSON", "{email:", 400, "bad-request"},
      {"not an object", "[1,2]", 400, "bad-request"},
      {"email a number", R"({"email":5,"password":"password1","deviceId":"d"})", 400, "bad-request"},
      {"no device", R"({"email":"c@d.e","password":"password1"})", 400, "bad-request"},
      {"device with a slash", credentials("c@d.e", "password1", "../x"), 400, "bad-request"},
  };
  // Every refusal must come with a JSON error code and must set no cookie, so a refused
  // registration never signs anyone in.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = api().send("POST", "/api/auth/register", c.body);
    EXPECT_EQ(reply.status, c.status);
    ASSERT_TRUE(reply.json.IsObject());
    EXPECT_STREQ(reply.json["error"].GetString(), c.code);
    EXPECT_TRUE(reply.setCookie.empty());
  }
}

// Spellings that look the same, or that mail providers treat as one address, name one account.
TEST_P(AccountServiceTest, LookAlikeAddressesAreOneAccount) {
  struct Case {
    const char* first;
    const char* second;
  };
  const std::vector<Case> cases = {
      {"jos\xC3\xA9@example.org", "jose\xCC\x81@example.org"},  // composed é, decomposed e + U+0301
      {"ann@example.org", "\xEF\xBD\x81nn@example.org"},        // full-width ａ
      {"kim@example.org", "\xE2\x84\xAAim@example.org"},        // Kelvin sign K
      {"Stra\xC3\x9F"
       "e@example.org",
       "STRASSE@example.org"},  // ß folds to ss
      {"li@b\xC3\xBC"
       "cher.example",
       "li@xn--bcher-kva.example"},                       // Unicode and ASCII domain
      {"mei@example.org", "mei@\xEF\xBC\xA5XAMPLE.ORG"},  // full-width letters in the domain
  };
  // Each case registers the first spelling and expects the second to be refused with 409. Signing
  // in with the second spelling and the first password must succeed, and the reply must show the
  // stored first spelling.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    ASSERT_EQ(api().send("POST", "/api/auth/register", credentials(c.first, "password1")).status, 200);
    const Reply again = api().send("POST", "/api/auth/register", credentials(c.second, "password2"));
    EXPECT_EQ(again.status, 409);
    const Reply login = api().send("POST", "/api/auth/login", credentials(c.second, "password1"));
    ASSERT_EQ(login.status, 200);
    EXPECT_STREQ(login.json["user"]["email"].GetString(), c.first);
  }
  // Dots and "+tags" mean different mailboxes at some providers: kept apart.
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("a.b@example.org", "password1")).status, 200);
  EXPECT_EQ(api().send("POST", "/api/auth/register", credentials("ab@example.org", "password1")).status, 200);
  EXPECT_EQ(api().send("POST", "/api/auth/register", credentials("a.b+x@example.org", "password1")).status, 200);
}

TEST_P(AccountServiceTest, FailedSignInsCountPerAccountAndAddress) {
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")).status, 200);
  const auto login = [&](const std::string& password, const std::string& from,
                         const std::string& email = "ann@example.org") {
    return api().send("POST", "/api/auth/login", credentials(email, password), "", ORIGIN, "application/json", from);
  };
  // Sign-in with another letter case finds the account through its e-mail key.
  const Reply ok = login("password1", "127.0.0.1", "ANN@example.org");
  ASSERT_EQ(ok.status, 200);
  EXPECT_STREQ(ok.json["user"]["email"].GetString(), "ann@example.org");  // the stored address, not the typed one
  // An unknown address gets the same error code as a wrong password.
  EXPECT_STREQ(login("password1", "127.0.0.1", "nobody@example.org").json["error"].GetString(), "bad-credentials");

  // An attacker at .66 fails three times: held back there, even with the right password...
  for (int n = 0; n < 3; ++n) EXPECT_EQ(login("wrong pass", "127.0.0.66").status, 401);
  // Three failures for this (account, address) pair reach the pair limit. signInAllowed returns
  // false on the pair count before it looks at anything else, so the right password is refused
  // too.
  EXPECT_EQ(login("password1", "127.0.0.66").status, 429);
  // ...but the owner elsewhere is not locked out.
  EXPECT_EQ(login("password1", "127.0.0.1").status, 200);
  // An address with no failures of its own passes: the account count is 3, below the back-off
  // threshold of 5 that the comment above names.
  EXPECT_EQ(login("password1", "127.0.0.7").status, 200);

  // Guessing spread over addresses meets the account-wide back-off (after 5 failures) at
  // addresses the account never signed in from; the owner's known addresses are spared it.
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("bob@example.org", "password1")).status, 200);
  ASSERT_EQ(login("password1", "127.0.0.1", "bob@example.org").status, 200);
  // Five failures from five different addresses keep each pair and address count at 1 but raise
  // bob's account count to 5.
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(login("wrong pass", "127.0.1." + std::to_string(n + 1), "bob@example.org").status, 401);
  }
  EXPECT_EQ(login("wrong pass", "127.0.1.100", "bob@example.org").status, 429);
  EXPECT_EQ(login("password1", "127.0.1.101", "bob@example.org").status, 429);
  // The known address returns true in signInAllowed before the back-off wait is computed.
  EXPECT_EQ(login("password1", "127.0.0.1", "bob@example.org").status, 200);

  // One address failing for many accounts is held back for all of them (8 in the window).
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("cy@example.org", "password1")).status, 200);
  for (int n = 0; n < 8; ++n) login("wrong pass", "127.0.2.1", "user" + std::to_string(n) + "@example.org");
  EXPECT_EQ(login("password1", "127.0.2.1", "cy@example.org").status, 429);
  EXPECT_EQ(login("password1", "127.0.2.2", "cy@example.org").status, 200);
}

// Forty concurrent wrong passwords for one pair must yield exactly 3 password checks. If the limit
// check and the failure count were separate steps, many requests could pass the check before any
// failure was recorded.
TEST_P(AccountServiceTest, ConcurrentWrongPasswordsGetNoMoreChecksThanTheLimit) {
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")).status, 200);
  std::atomic<int> checked{0}, held{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 40; ++n) {
    threads.emplace_back([&] {
      const int status = api().send("POST", "/api/auth/login", credentials("ann@example.org", "wrong pass")).status;
      if (status == 401) ++checked;
      if (status == 429) ++held;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(checked.load(), 3);  // the limit per (account, address)
  EXPECT_EQ(held.load(), 37);
}

// The sign-up limit is lowered to 3 and the service restarted with it, so the fourth sign-up from
// one address is refused.
TEST_P(AccountServiceTest, SignUpsAreThrottledPerAddress) {
  auto options = testOptions();
  options.signUp.maxPerAddress = 3;
  start(options);
  const auto signUp = [&](int n, const std::string& from) {
    return api().send("POST", "/api/auth/register", credentials("u" + std::to_string(n) + "@example.org", "password1"),
                      "", ORIGIN, "application/json", from);
  };
  for (int n = 0; n < 3; ++n) EXPECT_EQ(signUp(n, "127.0.0.5").status, 200);
  const Reply fourth = signUp(3, "127.0.0.5");
  EXPECT_EQ(fourth.status, 429);
  EXPECT_STREQ(fourth.json["error"].GetString(), "too-many-attempts");
  // The same address that was refused from .5 succeeds from .6, so the refused attempt created no
  // account.
  EXPECT_EQ(signUp(3, "127.0.0.6").status, 200);
}

TEST_P(AccountServiceTest, FavoritesNeedASession) {
  const std::string cookie =
      cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")));
  // No cookie, a forged session value and an unrelated cookie all get 200 with authed false and an
  // empty list, not an error status.
  for (const std::string& badCookie : {std::string(), std::string("veltori_session=forged"), std::string("other=1")}) {
    const Reply list = api().send("GET", "/api/favorites?deviceId=dev-app-1", "", badCookie);
    EXPECT_EQ(list.status, 200);
    EXPECT_FALSE(list.json["authed"].GetBool());
    EXPECT_TRUE(favoritesOf(list).empty());
    EXPECT_FALSE(api().send("POST", "/api/favorites", toggleBody(1358280), badCookie).json["authed"].GetBool());
  }
  const auto toggle = [&](std::int64_t id) { return api().send("POST", "/api/favorites", toggleBody(id), cookie); };
  // Signed in with no favorites, before and after a toggle back: authed, empty.
  for (const Reply& empty :
       {api().send("GET", "/api/favorites?deviceId=dev-app-1", "", cookie), (toggle(9), toggle(9))}) {
    EXPECT_TRUE(empty.json["authed"].GetBool());
    EXPECT_TRUE(favoritesOf(empty).empty());
  }
  // The reply to a toggle is the whole list after it, newest first: 1405800 was added after
  // 1358280, and toggling 1358280 again removes it.
  EXPECT_EQ(favoritesOf(toggle(1358280)), (std::vector<std::int64_t>{1358280}));
  EXPECT_EQ(favoritesOf(toggle(1405800)), (std::vector<std::int64_t>{1405800, 1358280}));
  EXPECT_EQ(favoritesOf(toggle(1358280)), (std::vector<std::int64_t>{1405800}));
  const Reply list = api().send("GET", "/api/favorites?deviceId=dev-app-1", "", cookie);
  EXPECT_TRUE(list.json["authed"].GetBool());
  EXPECT_EQ(favoritesOf(list), (std::vector<std::int64_t>{1405800}));

  // A string id, a fractional id, a negative id, a body without deviceId and a non-JSON body are
  // each rejected with 400.
  for (const char* body : {R"({"deviceId":"dev-app-1","entryId":"1"})", R"({"deviceId":"dev-app-1","entryId":1.5})",
                           R"({"deviceId":"dev-app-1","entryId":-3})", R"({"entryId":3})", "nonsense"}) {
    EXPECT_EQ(api().send("POST", "/api/favorites", body, cookie).status, 400) << body;
  }
  // Listing favorites without the deviceId query parameter is a bad request.
  EXPECT_EQ(api().send("GET", "/api/favorites", "", cookie).status, 400);
}

// Another person's device id gives nothing of theirs, and toggles there stay in one's own account.
TEST_P(AccountServiceTest, DeviceIdsDoNotCarryFavoritesAcrossAccounts) {
  const std::string ann =
      cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1", "dev-app-a")));
  api().send("POST", "/api/favorites", toggleBody(11, "dev-app-a"), ann);
  api().send("POST", "/api/favorites", toggleBody(22, "dev-app-a"), ann);

  // Bob registers with Ann's device id and merges nothing. The merge statement reads device rows
  // only where d.user_id is the signing-in account, so Ann's device rows are not his.
  const Reply bob = api().send("POST", "/api/auth/register", credentials("bob@example.org", "password1", "dev-app-a"));
  EXPECT_EQ(bob.json["merged"].GetInt(), 0);
  const std::string bobCookie = cookieOf(bob);
  EXPECT_TRUE(favoritesOf(api().send("GET", "/api/favorites?deviceId=dev-app-a", "", bobCookie)).empty());
  EXPECT_EQ(favoritesOf(api().send("POST", "/api/favorites", toggleBody(33, "dev-app-a"), bobCookie)),
            (std::vector<std::int64_t>{33}));
  // Bob's toggle of 22 adds to his own list, newest first, and does not touch Ann's 22.
  EXPECT_EQ(favoritesOf(api().send("POST", "/api/favorites", toggleBody(22, "dev-app-a"), bobCookie)),
            (std::vector<std::int64_t>{22, 33}));

  const Reply annAgain =
      api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1", "dev-app-a"));
  EXPECT_EQ(annAgain.json["merged"].GetInt(), 0);
  // Ann's list is unchanged by Bob's toggles on the shared device id.
  EXPECT_EQ(favoritesOf(api().send("GET", "/api/favorites?deviceId=dev-app-a", "", cookieOf(annAgain))),
            (std::vector<std::int64_t>{22, 11}));
}

// Ann removes on her laptop what she added on her phone; signing in on the phone again
// must not bring it back. What the phone added stays.
TEST_P(AccountServiceTest, ARemovedFavoriteStaysRemovedWhenAnotherDeviceSignsIn) {
  // The phone adds 11 and 22, then the laptop removes 11, which records a removal later than the
  // phone's device row for 11.
  const std::string phone =
      cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1", "phone")));
  api().send("POST", "/api/favorites", toggleBody(11, "phone"), phone);
  api().send("POST", "/api/favorites", toggleBody(22, "phone"), phone);
  const std::string laptop =
      cookieOf(api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1", "laptop")));
  EXPECT_EQ(favoritesOf(api().send("POST", "/api/favorites", toggleBody(11, "laptop"), laptop)),
            (std::vector<std::int64_t>{22}));

  // The phone's device row for 11 is still marked present. The merge skips it because a
  // favorite_removals row has removed_at at or after that row's changed_at, so merged is 0.
  const Reply again = api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1", "phone"));
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.json["merged"].GetInt(), 0);
  // Only 22 remains. The next toggle of 11 from the phone then adds it as a new entry at the head
  // of the list.
  EXPECT_EQ(favoritesOf(api().send("GET", "/api/favorites?deviceId=phone", "", cookieOf(again))),
            (std::vector<std::int64_t>{22}));
  // Adding it again later is a new decision and holds.
  EXPECT_EQ(favoritesOf(api().send("POST", "/api/favorites", toggleBody(11, "phone"), cookieOf(again))),
            (std::vector<std::int64_t>{11, 22}));
}

TEST_P(AccountServiceTest, CrossOriginRules) {
  // Every header of the preflight answer, each once: browsers refuse a doubled
  // Access-Control-Allow-Origin.
  const Reply preflight = api().send("OPTIONS", "/api/favorites");
  EXPECT_EQ(preflight.status, 204);
  // Date changes with every reply, so it is dropped before the exact comparison.
  httplib::Headers headers = preflight.headers;
  headers.erase("Date");
  const httplib::Headers expected = {
      {"Access-Control-Allow-Origin", ORIGIN},
      {"Access-Control-Allow-Credentials", "true"},
      {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
      {"Access-Control-Allow-Headers", "Content-Type"},
      {"Access-Control-Max-Age", "600"},
      {"Vary", "Origin"},
      {"Cache-Control", "no-store"},
      {"Connection", "close"},  // the test client asks for it
  };
  using Map = std::multimap<std::string, std::string>;
  // Comparing as multimaps ignores header order but still counts duplicates, so a header sent
  // twice fails the check.
  EXPECT_EQ(Map(headers.begin(), headers.end()), Map(expected.begin(), expected.end()));
  // The answers themselves, too.
  const Reply me = api().send("GET", "/api/auth/me");
  // Ordinary replies must carry each CORS header exactly once as well, not only the preflight.
  EXPECT_EQ(me.headers.count("Access-Control-Allow-Origin"), 1u);
  EXPECT_EQ(me.headers.count("Access-Control-Allow-Credentials"), 1u);
  EXPECT_EQ(me.headers.count("Vary"), 1u);

  // A foreign Origin gets 403 for the preflight and for real requests alike, with no
  // Access-Control-Allow-Origin header.
  for (const char* method : {"OPTIONS", "GET", "POST"}) {
    const Reply foreign = api().send(method, "/api/auth/me", "{}", "", "https://evil.example");
    EXPECT_EQ(foreign.status, 403) << method;
    EXPECT_EQ(foreign.headers.count("Access-Control-Allow-Origin"), 0u) << method;
  }
  // A form post cannot stand in for the JSON API.
  EXPECT_EQ(api().send("POST", "/api/auth/logout", "a=b", "", ORIGIN, "application/x-www-form-urlencoded").status, 415);
  // Requests without an Origin (same-origin GETs, tools) are served.
  EXPECT_EQ(api().send("GET", "/api/auth/me", "", "", "").status, 200);
  // An unknown path under /api answers 404.
  EXPECT_EQ(api().send("GET", "/api/nothing").status, 404);
}

TEST_P(AccountServiceTest, HugeBodiesAreRefused) {
  const std::string huge = credentials("ann@example.org", std::string(MAX_BODY_BYTES + 10, 'x'));
  // The body is MAX_BODY_BYTES + 10 bytes of password plus the JSON around it, so it is refused by
  // size with 413.
  EXPECT_EQ(api().send("POST", "/api/auth/register", huge).status, 413);
  // A 2000-character password is refused with 400 rather than 413, so a body of that size is read
  // and refused by the field checks.
  EXPECT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", std::string(2000, 'x'))).status,
            400);
}

// start() replaces the service on the same database. The cookie, the favorite and the password
// must survive, and reopening leaves the schema version at SCHEMA_VERSION.
TEST_P(AccountServiceTest, RestartKeepsAccountsSessionsAndFavorites) {
  const std::string cookie =
      cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")));
  api().send("POST", "/api/favorites", toggleBody(7), cookie);
  start();
  EXPECT_STREQ(api().send("GET", "/api/auth/me", "", cookie).json["user"]["email"].GetString(), "ann@example.org");
  EXPECT_EQ(favoritesOf(api().send("GET", "/api/favorites?deviceId=dev-app-1", "", cookie)),
            (std::vector<std::int64_t>{7}));
  EXPECT_EQ(api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1")).status, 200);
  EXPECT_EQ(api().store().schemaVersion(), SCHEMA_VERSION);
}

TEST_P(AccountServiceTest, ExpiredSessionsArePurged) {
  api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1"));
  const auto user = api().store().userByEmailKey("ann@example.org");
  ASSERT_TRUE(user);
  const Millis now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Sessions are created directly in the store: one expired a second ago and one valid for another
  // minute.
  api().store().createSession("expired-digest", user->id, now - 1000);
  api().store().createSession("live-digest", user->id, now + 60'000);
  api().service().purgeExpired();
  // Asked as of time 0, a session is found exactly when its row is still there.
  EXPECT_FALSE(api().store().sessionUser("expired-digest", 0));
  EXPECT_TRUE(api().store().sessionUser("live-digest", 0));
}

// Two instances on one PostgreSQL database serve one account: sessions, favorites and
// sign-in limits are the same whichever instance answers, and concurrent toggles through
// both lose nothing.
TEST_P(AccountServiceTest, TwoInstancesServeOneAccount) {
  // SQLite allows one instance per file, so a second instance is tested only on PostgreSQL.
  if (sqlite()) GTEST_SKIP() << "one instance per SQLite file";
  RunningService other(db_);
  const std::string cookie =
      cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")));
  EXPECT_STREQ(other.send("GET", "/api/auth/me", "", cookie).json["user"]["email"].GetString(), "ann@example.org");

  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Eight threads alternate between the two instances by parity. Thread t adds t*100+1 to t*100+5
  // and removes the first two; for t = 2 that leaves 203, 204 and 205.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const RunningService& via = t % 2 ? other : api();
      // Each thread adds five entries of its own and takes the first two back.
      for (int n = 0; n < 5; ++n)
        failures += via.send("POST", "/api/favorites", toggleBody(t * 100 + n + 1), cookie).status != 200;
      for (int n = 0; n < 2; ++n)
        failures += via.send("POST", "/api/favorites", toggleBody(t * 100 + n + 1), cookie).status != 200;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  std::vector<std::int64_t> want;
  for (int t = 0; t < 8; ++t) {
    for (int n = 2; n < 5; ++n) want.push_back(t * 100 + n + 1);
  }
  // Both instances must return the same 24 entries. The list is sorted because the order of
  // concurrent adds depends on timing.
  for (const RunningService* via : {&api(), &other}) {
    auto list = favoritesOf(via->send("GET", "/api/favorites?deviceId=dev-app-1", "", cookie));
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, want);
  }
  // Failed sign-ins counted by one instance hold at the other.
  for (int n = 0; n < 3; ++n) {
    // Three failures alternate between the instances. The pair count lives in the shared database,
    // so it reaches the limit and both instances answer 429 afterwards.
    EXPECT_EQ(
        (n % 2 ? other : api()).send("POST", "/api/auth/login", credentials("ann@example.org", "wrong pass")).status,
        401);
  }
  EXPECT_EQ(other.send("POST", "/api/auth/login", credentials("ann@example.org", "password1")).status, 429);
  EXPECT_EQ(api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1")).status, 429);
}

// Toggles that arrive together are committed together: each still gets the list as it
// stood after its own change, a toggle without a live session gets none, and one the
// database refuses fails alone.
TEST_P(AccountServiceTest, ConcurrentTogglesEachGetTheirOwnAnswer) {
  // The store is opened directly, without HTTP, on the test's database.
  const auto store = openStore(db_);
  constexpr int ACCOUNTS = 4, THREADS = 12, ROUNDS = 15;
  // The sessions expire an hour after the fixed time used for toggles, so they stay live through
  // every round.
  const Millis now = 1'000'000, later = now + 3'600'000;
  for (int a = 0; a < ACCOUNTS; ++a) {
    const std::string key = "group" + std::to_string(a) + "@example.org";
    const auto user = store->createUser(key, key, "hash", now);
    ASSERT_TRUE(user);
    store->createSession("digest" + std::to_string(a), *user, later);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Twelve threads share four accounts by t % ACCOUNTS, so three threads toggle each account
  // concurrently, each with its own entries and device id.
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      const std::string digest = "digest" + std::to_string(t % ACCOUNTS);
      for (int n = 0; n < ROUNDS; ++n) try {
          // Entry t*100+1 is toggled at n = 1, 4, 7, 10 and 13, giving in, out, in, out, in. That
          // matches the expectation (n / 3) % 2 == 0 on the next lines.
          const EntryId entry = t * 100 + n % 3;  // each entry toggled 5 times: in at the end
          const auto list = store->sessionToggleFavorite(digest, now + n, "dev" + std::to_string(t), entry);
          // An empty optional counts as "not in", so a toggle that lost its session also shows as
          // wrong.
          const bool in = list && std::find(list->begin(), list->end(), entry) != list->end();
          wrong += in != ((n / 3) % 2 == 0);
          // A toggle for a session that does not exist must return an empty optional rather than a
          // list.
          if (store->sessionToggleFavorite("no such session", now, "dev", entry)) ++wrong;
          if (!sqlite()) {
            // Not valid UTF-8: PostgreSQL refuses the text.
            EXPECT_ANY_THROW(store->sessionToggleFavorite(digest, now + n, "bad \xff device", 999999));
          }
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          ++wrong;
        }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // Account a is served by threads a, a + 4 and a + 8. For account 1 that is threads 1, 5 and 9,
  // giving entries 100–102, 500–502 and 900–902.
  for (int a = 0; a < ACCOUNTS; ++a) {
    auto list = *store->sessionFavorites("digest" + std::to_string(a), now);
    std::sort(list.begin(), list.end());
    std::vector<EntryId> want;
    for (int t = a; t < THREADS; t += ACCOUNTS) {
      for (EntryId e = 0; e < 3; ++e) want.push_back(t * 100 + e);
    }
    EXPECT_EQ(list, want) << "account " << a;
  }
}

// When the database drops every connection, the requests on them fail, and the pool's
// connections are opened again for the next ones.
TEST_P(AccountServiceTest, DroppedDatabaseConnectionsAreReopened) {
  // SQLite has no server connections to drop.
  if (sqlite()) GTEST_SKIP() << "no server connections";
  const auto store = openStore(db_);
  const auto user = store->createUser("drop@example.org", "drop@example.org", "hash", 1);
  ASSERT_TRUE(user);
  // The session expires at 1'000'000'000 and the toggles run at time 2, so only the dropped
  // connections can make a toggle fail.
  store->createSession("digest", *user, 1'000'000'000);
  closeConnectionsTo(dbName_);
  // Concurrent toggles meet in groups, and then fail as a group; retries end on fresh connections.
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread retries until one toggle succeeds, at most 40 times. If a failed attempt had
      // still committed, the retry would toggle the entry back out and the final list would miss
      // it.
      for (int attempt = 0; attempt < 40; ++attempt) try {
          store->sessionToggleFavorite("digest", 2, "dev", 100 + t);
          return;
        } catch (const std::exception&) {
          ++failed;
        }
    });
  }
  for (auto& th : threads) th.join();
  // At least one attempt must fail, which shows that closing the connections took effect.
  EXPECT_GT(failed.load(), 0);
  auto list = *store->sessionFavorites("digest", 2);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<EntryId>{100, 101, 102, 103, 104, 105, 106, 107}));
}

// The parameter string names each instance, so tests report as .../sqlite and .../postgresql.
INSTANTIATE_TEST_SUITE_P(Stores, AccountServiceTest,
                         ::testing::Values(std::string("sqlite"), std::string("postgresql")),
                         [](const auto& param) { return param.param; });

// --- SQLite only ---

std::filesystem::path tempDir(const std::string& name) {
  // The process id keeps concurrent runs apart, and earlier contents are removed before the
  // directory is recreated.
  auto dir = std::filesystem::temp_directory_path() / ("veltori-account-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(SqliteStore, FilesAreReadableByTheOwnerOnly) {
  ASSERT_TRUE(initCrypto());
  const auto dir = tempDir("modes");
  const std::string db = (dir / "accounts.db").string();
  {
    // The service stays alive inside this block so that the -wal and -shm side files exist while
    // their modes are checked.
    RunningService api(db);
    const std::string cookie =
        cookieOf(api.send("POST", "/api/auth/register", credentials("ann@example.org", "password1")));
    api.send("POST", "/api/favorites", toggleBody(7), cookie);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      struct stat st {};
      ASSERT_EQ(::stat((db + suffix).c_str(), &st), 0) << suffix;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
  }
  // A file left readable by an older version is narrowed when opened.
  ::chmod(db.c_str(), 0644);
  // The opened store is discarded at once. Opening alone must narrow the 0644 file back to 0600.
  openStore(db);
  struct stat st {};
  ::stat(db.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
}

// A database made before versioned migrations: its accounts, sessions and favorites carry
// over, and its e-mail addresses get keys.
TEST(SqliteStore, UpgradesTheFirstSchema) {
  ASSERT_TRUE(initCrypto());
  const auto dir = tempDir("upgrade");
  const std::string db = (dir / "accounts.db").string();
  // The minimum cost keeps hashing fast in tests, and the same hash is stored for all three old
  // users.
  const std::string hash = hashPassword("password1", HashCost::min);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    // The first schema made emails unique with COLLATE NOCASE, which let composed and decomposed
    // "José" (users 2 and 3) coexist as separate rows.
    const std::string sql =
        "CREATE TABLE users (id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT "
        "NULL, created_at INTEGER NOT NULL);"
        "CREATE TABLE sessions (token_digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE "
        "CASCADE, expires_at INTEGER NOT NULL);"
        "CREATE TABLE favorites (user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, entry_id INTEGER NOT "
        "NULL, added_at INTEGER NOT NULL, seq INTEGER PRIMARY KEY AUTOINCREMENT, UNIQUE(user_id, entry_id));"
        "CREATE TABLE device_favorites (device_id TEXT NOT NULL, entry_id INTEGER NOT NULL, seq INTEGER PRIMARY KEY "
        "AUTOINCREMENT, UNIQUE(device_id, entry_id));"
        "INSERT INTO users VALUES (1, 'Ann@Example.org', '" +
        hash + "', 1), (2, 'jos\xC3\xA9@example.org', '" + hash +
        "', 2), "
        "(3, 'jose\xCC\x81@example.org', '" +
        hash +
        "', 3);"
        "INSERT INTO sessions VALUES ('digest', 1, 9999999999999);"
        "INSERT INTO favorites (user_id, entry_id, added_at) VALUES (1, 5, 1), (1, 6, 2);"
        "INSERT INTO device_favorites (device_id, entry_id) VALUES ('dev-app-1', 99);";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  {
    // Opening the service runs the migrations on the old file.
    RunningService api(db);
    EXPECT_EQ(api.store().schemaVersion(), SCHEMA_VERSION);
    // The old session row keeps pointing at user 1.
    EXPECT_EQ(api.store().sessionUser("digest", 0), std::optional<UserId>(1));
    // Logging in with another letter case works only if the migrated account has a key.
    const Reply login = api.send("POST", "/api/auth/login", credentials("ann@EXAMPLE.org", "password1"));
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.json["merged"].GetInt(), 0);  // the old device rows named no account
    // The favorites come back 6 before 5 because 6 was inserted later and has the higher seq.
    EXPECT_EQ(favoritesOf(api.send("GET", "/api/favorites?deviceId=x", "", cookieOf(login))),
              (std::vector<std::int64_t>{6, 5}));
    // Of two old accounts that now share a key, the older keeps the address.
    EXPECT_EQ(api.store().userByEmailKey(*emailKey("jose\xCC\x81@example.org"))->id, 2);
  }
  // A second open finds the schema already current and leaves its version as it is.
  EXPECT_EQ(openStore(db)->schemaVersion(), SCHEMA_VERSION);  // opening again changes nothing
  std::filesystem::remove_all(dir);
}

TEST(Credentials, TokensAreRandomAndStoredAsDigests) {
  ASSERT_TRUE(initCrypto());
  const std::string a = newSessionToken(), b = newSessionToken();
  // The test expects a token of 64 characters, and two tokens must differ.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // The digest differs from the token but is the same on every call, so a stored digest can be
  // matched against a presented token.
  EXPECT_NE(tokenDigest(a), a);
  EXPECT_EQ(tokenDigest(a), tokenDigest(a));
  const std::string hash = hashPassword("password1", HashCost::min);
  // Password hashes are expected to use the argon2id format and to verify only the matching
  // password.
  EXPECT_TRUE(hash.starts_with("$argon2id$"));
  EXPECT_TRUE(verifyPassword(hash, "password1"));
  EXPECT_FALSE(verifyPassword(hash, "password2"));
}

}  // namespace
}  // namespace veltori::account::testing
