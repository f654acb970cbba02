// The JSON API over HTTP: accounts, sessions (a random cookie, stored as a digest) and favorites.
#pragma once

#include <httplib.h>

#include <chrono>
#include <set>
#include <string>

#include "account_store.h"
#include "credentials.h"
#include "rate_limiter.h"

namespace veltori::account {

struct ServiceOptions {
  std::set<std::string> allowedOrigins;  // pages that may call with credentials
  bool secureCookies = false;            // served over HTTPS
  HashCost hashCost = HashCost::interactive;
  std::size_t maxFailuresPerAccount = 5;
  std::size_t maxFailuresPerAddress = 20;
  std::chrono::seconds failureWindow{15 * 60};
  std::chrono::seconds sessionLifetime{180 * 24 * 3600};
};

inline constexpr const char* SESSION_COOKIE = "veltori_session";
inline constexpr std::size_t MAX_BODY_BYTES = 16 * 1024;

class AccountService {
 public:
  AccountService(AccountStore& store, ServiceOptions options);
  void mount(httplib::Server& server);

 private:
  void me(const httplib::Request& req, httplib::Response& res);
  void signUp(const httplib::Request& req, httplib::Response& res);
  void signIn(const httplib::Request& req, httplib::Response& res);
  void signOut(const httplib::Request& req, httplib::Response& res);
  void listFavorites(const httplib::Request& req, httplib::Response& res);
  void toggleFavorite(const httplib::Request& req, httplib::Response& res);

  std::optional<UserId> sessionUser(const httplib::Request& req);
  void startSession(httplib::Response& res, UserId user);
  bool originAllowed(const httplib::Request& req) const;
  void addCors(const httplib::Request& req, httplib::Response& res) const;

  AccountStore& store_;
  ServiceOptions options_;
  RateLimiter accountFailures_;
  RateLimiter addressFailures_;
  std::string dummyHash_;  // verified against when the account does not exist, so timing tells nothing
};

}  // namespace veltori::account
