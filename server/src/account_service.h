// The JSON API: accounts, sessions (a random cookie, stored as a digest) and favorites.
#pragma once

#include <chrono>
#include <set>
#include <string>

#include "account_store.h"
#include "credentials.h"
#include "http_server.h"

namespace veltori::account {

struct ServiceOptions {
  std::set<std::string> allowedOrigins;  // pages that may call with credentials
  bool secureCookies = false;            // served over HTTPS
  HashCost hashCost = HashCost::interactive;
  SignInLimits signIn;
  SignUpLimits signUp;
  std::chrono::seconds sessionLifetime{180 * 24 * 3600};
};

inline constexpr const char* SESSION_COOKIE = "veltori_session";
inline constexpr std::size_t MAX_BODY_BYTES = 16 * 1024;

class AccountService {
 public:
  AccountService(AccountStore& store, ServiceOptions options);

  void handle(const HttpRequest& req, HttpResponse& res);
  // Requests that may wait on a commit's fsync or a password hash (see HttpWaitsLong): every
  // POST. Reads are quick and answered on the event loop.
  static bool waitsLong(const HttpRequest& req) { return req.method == "POST"; }
  // Drops expired sessions and stale limit counters; run at start and then now and again.
  void purgeExpired();

 private:
  void route(const HttpRequest& req, HttpResponse& res);
  void me(const HttpRequest& req, HttpResponse& res);
  void signUp(const HttpRequest& req, HttpResponse& res);
  void signIn(const HttpRequest& req, HttpResponse& res);
  void signOut(const HttpRequest& req, HttpResponse& res);
  void listFavorites(const HttpRequest& req, HttpResponse& res);
  void toggleFavorite(const HttpRequest& req, HttpResponse& res);

  std::optional<UserId> sessionUser(const HttpRequest& req);
  void startSession(HttpResponse& res, UserId user);
  bool originAllowed(const HttpRequest& req) const;
  void addCors(const HttpRequest& req, HttpResponse& res) const;

  AccountStore& store_;
  ServiceOptions options_;
  std::string dummyHash_;  // verified against when the account does not exist, so timing tells nothing
};

}  // namespace veltori::account
