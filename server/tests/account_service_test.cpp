#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "account_service.h"

namespace veltori::account {
namespace {

const std::string ORIGIN = "http://app.test";

struct Reply {
  int status = 0;
  rapidjson::Document json;
  std::string setCookie;
  httplib::Headers headers;
};

// A real service on a loopback port, over a database file that outlives restarts.
class RunningService {
 public:
  explicit RunningService(const std::string& db) : store_(db), service_(store_, options()) {
    service_.mount(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RunningService() {
    server_.stop();
    thread_.join();
  }

  static ServiceOptions options() {
    ServiceOptions o;
    o.allowedOrigins = {ORIGIN};
    o.hashCost = HashCost::min;
    o.maxFailuresPerAccount = 3;
    o.maxFailuresPerAddress = 6;
    return o;
  }

  Reply send(const std::string& method, const std::string& path, const std::string& body = "",
             const std::string& cookie = "", const std::string& origin = ORIGIN,
             const std::string& contentType = "application/json") {
    httplib::Client client("127.0.0.1", port_);
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    if (!origin.empty()) headers.emplace("Origin", origin);
    httplib::Result result = method == "GET"       ? client.Get(path, headers)
                             : method == "OPTIONS" ? client.Options(path, headers)
                                                   : client.Post(path, headers, body, contentType);
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.headers = result->headers;
    reply.setCookie = result->get_header_value("Set-Cookie");
    reply.json.Parse(result->body.c_str());
    return reply;
  }

 private:
  AccountStore store_;
  AccountService service_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// The "name=value" part of a Set-Cookie header, as a browser would send it back.
std::string cookieOf(const Reply& reply) { return reply.setCookie.substr(0, reply.setCookie.find(';')); }

std::string credentials(const std::string& email, const std::string& password, const std::string& device = "dev-app-1") {
  return R"({"email":")" + email + R"(","password":")" + password + R"(","deviceId":")" + device + R"("})";
}

std::vector<std::int64_t> favoritesOf(const Reply& reply) {
  std::vector<std::int64_t> out;
  for (const auto& id : reply.json["favorites"].GetArray()) out.push_back(id.GetInt64());
  return out;
}

class AccountServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initCrypto());
    dir_ = std::filesystem::temp_directory_path() /
           ("veltori-account-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    service_ = std::make_unique<RunningService>(db());
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string db() const { return (dir_ / "accounts.db").string(); }
  void restart() {
    service_.reset();
    service_ = std::make_unique<RunningService>(db());
  }
  RunningService& api() { return *service_; }

  std::filesystem::path dir_;
  std::unique_ptr<RunningService> service_;
};

TEST_F(AccountServiceTest, RegisterMeLogout) {
  const Reply signedUp = api().send("POST", "/api/auth/register", credentials("Ann@Example.org", "correct horse"));
  ASSERT_EQ(signedUp.status, 200);
  EXPECT_STREQ(signedUp.json["user"]["email"].GetString(), "Ann@Example.org");
  EXPECT_EQ(signedUp.json["merged"].GetInt(), 0);
  EXPECT_NE(signedUp.setCookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(signedUp.setCookie.find("SameSite=Lax"), std::string::npos);  // plain HTTP: no Secure, so not None
  const std::string cookie = cookieOf(signedUp);

  const Reply me = api().send("GET", "/api/auth/me", "", cookie);
  ASSERT_EQ(me.status, 200);
  EXPECT_STREQ(me.json["user"]["email"].GetString(), "Ann@Example.org");
  EXPECT_EQ(me.headers.find("Access-Control-Allow-Origin")->second, ORIGIN);
  EXPECT_EQ(me.headers.find("Access-Control-Allow-Credentials")->second, "true");

  EXPECT_EQ(api().send("POST", "/api/auth/logout", "", cookie).status, 200);
  EXPECT_TRUE(api().send("GET", "/api/auth/me", "", cookie).json["user"].IsNull());
  // Logging out without a session still answers.
  EXPECT_EQ(api().send("POST", "/api/auth/logout").status, 200);
}

TEST_F(AccountServiceTest, RegistrationRefusals) {
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")).status, 200);
  struct Case {
    const char* name;
    std::string body;
    int status;
    const char* code;
  };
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = api().send("POST", "/api/auth/register", c.body);
    EXPECT_EQ(reply.status, c.status);
    ASSERT_TRUE(reply.json.IsObject());
    EXPECT_STREQ(reply.json["error"].GetString(), c.code);
    EXPECT_TRUE(reply.setCookie.empty());
  }
}

TEST_F(AccountServiceTest, LoginAndFailedLoginLimits) {
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")).status, 200);
  const Reply ok = api().send("POST", "/api/auth/login", credentials("ANN@example.org", "password1"));
  ASSERT_EQ(ok.status, 200);
  EXPECT_STREQ(ok.json["user"]["email"].GetString(), "ann@example.org");  // the stored address, not the typed one

  EXPECT_STREQ(api().send("POST", "/api/auth/login", credentials("nobody@example.org", "password1")).json["error"].GetString(),
               "bad-credentials");
  for (int n = 0; n < 3; ++n) {
    const Reply wrong = api().send("POST", "/api/auth/login", credentials("ann@example.org", "wrong pass"));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_STREQ(wrong.json["error"].GetString(), "bad-credentials");
  }
  // The account is now held back, even with the right password.
  const Reply limited = api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1"));
  EXPECT_EQ(limited.status, 429);
  EXPECT_STREQ(limited.json["error"].GetString(), "too-many-attempts");
  // So is the address, for other accounts, once it has failed often enough.
  ASSERT_EQ(api().send("POST", "/api/auth/register", credentials("bob@example.org", "password1")).status, 200);
  for (int n = 0; n < 2; ++n) api().send("POST", "/api/auth/login", credentials("bob@example.org", "nope nope"));
  EXPECT_EQ(api().send("POST", "/api/auth/login", credentials("bob@example.org", "password1")).status, 429);
}

TEST_F(AccountServiceTest, FavoritesNeedASession) {
  const std::string cookie = cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")));
  for (const std::string& badCookie : {std::string(), std::string("veltori_session=forged"), std::string("other=1")}) {
    const Reply list = api().send("GET", "/api/favorites?deviceId=dev-app-1", "", badCookie);
    EXPECT_EQ(list.status, 200);
    EXPECT_FALSE(list.json["authed"].GetBool());
    EXPECT_TRUE(favoritesOf(list).empty());
    EXPECT_FALSE(api().send("POST", "/api/favorites", R"({"deviceId":"dev-app-1","entryId":1358280})", badCookie)
                     .json["authed"]
                     .GetBool());
  }
  const auto toggle = [&](std::int64_t id) {
    return api().send("POST", "/api/favorites", R"({"deviceId":"dev-app-1","entryId":)" + std::to_string(id) + "}", cookie);
  };
  EXPECT_EQ(favoritesOf(toggle(1358280)), (std::vector<std::int64_t>{1358280}));
  EXPECT_EQ(favoritesOf(toggle(1405800)), (std::vector<std::int64_t>{1405800, 1358280}));
  EXPECT_EQ(favoritesOf(toggle(1358280)), (std::vector<std::int64_t>{1405800}));
  const Reply list = api().send("GET", "/api/favorites?deviceId=dev-app-1", "", cookie);
  EXPECT_TRUE(list.json["authed"].GetBool());
  EXPECT_EQ(favoritesOf(list), (std::vector<std::int64_t>{1405800}));

  for (const char* body : {R"({"deviceId":"dev-app-1","entryId":"1"})", R"({"deviceId":"dev-app-1","entryId":1.5})",
                           R"({"deviceId":"dev-app-1","entryId":-3})", R"({"entryId":3})", "nonsense"}) {
    EXPECT_EQ(api().send("POST", "/api/favorites", body, cookie).status, 400) << body;
  }
  EXPECT_EQ(api().send("GET", "/api/favorites", "", cookie).status, 400);
}

TEST_F(AccountServiceTest, MergedCountsTheDeviceFavoritesTheAccountLacked) {
  const std::string ann = cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1", "dev-app-a")));
  api().send("POST", "/api/favorites", R"({"deviceId":"dev-app-a","entryId":11})", ann);
  api().send("POST", "/api/favorites", R"({"deviceId":"dev-app-a","entryId":22})", ann);
  const Reply bob = api().send("POST", "/api/auth/register", credentials("bob@example.org", "password1", "dev-app-b"));
  const std::string bobCookie = cookieOf(bob);
  api().send("POST", "/api/favorites", R"({"deviceId":"dev-app-b","entryId":22})", bobCookie);
  // Bob signs in on Ann's device: its two favorites, one of which he has.
  const Reply again = api().send("POST", "/api/auth/login", credentials("bob@example.org", "password1", "dev-app-a"));
  EXPECT_EQ(again.json["merged"].GetInt(), 1);
  EXPECT_EQ(favoritesOf(api().send("GET", "/api/favorites?deviceId=dev-app-a", "", cookieOf(again))),
            (std::vector<std::int64_t>{11, 22}));
}

TEST_F(AccountServiceTest, CrossOriginRules) {
  const Reply preflight = api().send("OPTIONS", "/api/favorites");
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers.find("Access-Control-Allow-Origin")->second, ORIGIN);
  EXPECT_NE(preflight.headers.find("Access-Control-Allow-Headers")->second.find("Content-Type"), std::string::npos);

  for (const char* method : {"OPTIONS", "GET", "POST"}) {
    const Reply foreign = api().send(method, "/api/auth/me", "{}", "", "https://evil.example");
    EXPECT_EQ(foreign.status, 403) << method;
    EXPECT_EQ(foreign.headers.count("Access-Control-Allow-Origin"), 0u) << method;
  }
  // A form post cannot stand in for the JSON API.
  EXPECT_EQ(api().send("POST", "/api/auth/logout", "a=b", "", ORIGIN, "application/x-www-form-urlencoded").status, 415);
  // Requests without an Origin (same-origin GETs, tools) are served.
  EXPECT_EQ(api().send("GET", "/api/auth/me", "", "", "").status, 200);
  EXPECT_EQ(api().send("GET", "/api/nothing").status, 404);
}

TEST_F(AccountServiceTest, HugeBodiesAreRefused) {
  const std::string huge = credentials("ann@example.org", std::string(MAX_BODY_BYTES + 10, 'x'));
  EXPECT_EQ(api().send("POST", "/api/auth/register", huge).status, 413);
  EXPECT_EQ(api().send("POST", "/api/auth/register", credentials("ann@example.org", std::string(2000, 'x'))).status, 400);
}

TEST_F(AccountServiceTest, RestartKeepsAccountsSessionsAndFavorites) {
  const std::string cookie = cookieOf(api().send("POST", "/api/auth/register", credentials("ann@example.org", "password1")));
  api().send("POST", "/api/favorites", R"({"deviceId":"dev-app-1","entryId":7})", cookie);
  restart();
  EXPECT_STREQ(api().send("GET", "/api/auth/me", "", cookie).json["user"]["email"].GetString(), "ann@example.org");
  EXPECT_EQ(favoritesOf(api().send("GET", "/api/favorites?deviceId=dev-app-1", "", cookie)), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(api().send("POST", "/api/auth/login", credentials("ann@example.org", "password1")).status, 200);
}

TEST(Credentials, TokensAreRandomAndStoredAsDigests) {
  ASSERT_TRUE(initCrypto());
  const std::string a = newSessionToken(), b = newSessionToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_NE(tokenDigest(a), a);
  EXPECT_EQ(tokenDigest(a), tokenDigest(a));
  const std::string hash = hashPassword("password1", HashCost::min);
  EXPECT_TRUE(hash.starts_with("$argon2id$"));
  EXPECT_TRUE(verifyPassword(hash, "password1"));
  EXPECT_FALSE(verifyPassword(hash, "password2"));
}

}  // namespace
}  // namespace veltori::account
