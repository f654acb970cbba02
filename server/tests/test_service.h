// A real service on a loopback port for the tests, and a small client that can speak from
// any loopback address.
#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "account_service.h"

namespace veltori::account::testing {

inline const std::string ORIGIN = "http://app.test";

struct Reply {
  int status = 0;
  rapidjson::Document json;
  std::string setCookie;
  httplib::Headers headers;
};

inline ServiceOptions testOptions() {
  ServiceOptions o;
  o.allowedOrigins = {ORIGIN};
  o.hashCost = HashCost::min;
  o.signIn.maxPairFailures = 3;
  o.signIn.maxAddressFailures = 8;
  o.signIn.backoffAfter = 5;
  o.signIn.backoffBase = 60'000;  // long enough that a slow machine cannot outwait it
  o.signUp.maxPerAddress = 1000;
  return o;
}

inline HttpServerOptions testHttpOptions() {
  HttpServerOptions o;
  o.threads = 2;
  o.workers = 4;
  o.waitsLong = AccountService::waitsLong;
  o.maxBodyBytes = MAX_BODY_BYTES;
  return o;
}

// Every request in these tests gives up after 10 s at each step rather than hang the run.
template <typename Client>
Client& withTimeouts(Client& client) {
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(10, 0);
  client.set_write_timeout(10, 0);
  return client;
}

class RunningService {
 public:
  RunningService(const std::string& db, ServiceOptions options = testOptions(),
                 HttpServerOptions http = testHttpOptions())
      : store_(openStore(db)),
        service_(*store_, std::move(options)),
        server_(std::move(http), [this](const HttpRequest& req, HttpResponse& res) { service_.handle(req, res); }) {
    std::string error;
    port_ = server_.start("127.0.0.1", 0, error);
    if (port_ < 0) throw std::runtime_error(error);
  }

  int port() const { return port_; }
  AccountStore& store() { return *store_; }
  AccountService& service() { return service_; }

  // `from` is the loopback address the request comes from.
  Reply send(const std::string& method, const std::string& path, const std::string& body = "",
             const std::string& cookie = "", const std::string& origin = ORIGIN,
             const std::string& contentType = "application/json", const std::string& from = "") const {
    httplib::Client client("127.0.0.1", port_);
    withTimeouts(client);
    if (!from.empty()) client.set_interface(from.c_str());
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    if (!origin.empty()) headers.emplace("Origin", origin);
    httplib::Result result = method == "GET"       ? client.Get(path.c_str(), headers)
                             : method == "OPTIONS" ? client.Options(path.c_str(), headers)
                                                   : client.Post(path.c_str(), headers, body, contentType.c_str());
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.headers = result->headers;
    reply.setCookie = result->get_header_value("Set-Cookie");
    reply.json.Parse(result->body.c_str());
    return reply;
  }

 private:
  std::unique_ptr<AccountStore> store_;
  AccountService service_;
  HttpServer server_;
  int port_ = 0;
};

// The "name=value" part of a Set-Cookie header, as a browser would send it back.
inline std::string cookieOf(const Reply& reply) { return reply.setCookie.substr(0, reply.setCookie.find(';')); }

inline std::string credentials(const std::string& email, const std::string& password,
                               const std::string& device = "dev-app-1") {
  return R"({"email":")" + email + R"(","password":")" + password + R"(","deviceId":")" + device + R"("})";
}

inline std::string toggleBody(std::int64_t id, const std::string& device = "dev-app-1") {
  return R"({"deviceId":")" + device + R"(","entryId":)" + std::to_string(id) + "}";
}

inline std::vector<std::int64_t> favoritesOf(const Reply& reply) {
  std::vector<std::int64_t> out;
  if (!reply.json.IsObject() || !reply.json.HasMember("favorites")) return out;
  for (const auto& id : reply.json["favorites"].GetArray()) out.push_back(id.GetInt64());
  return out;
}

// A fresh, empty database for one test: a SQLite file in `dir`, or a new database in the
// PostgreSQL server named by VELTORI_TEST_PG (started by the test run).
std::string freshDatabase(const std::string& kind, const std::filesystem::path& dir, const std::string& name);
void dropDatabase(const std::string& kind, const std::string& name);
// Ends every server connection to the PostgreSQL database `name` (a name the tests made) and
// waits until they are gone.
void closeConnectionsTo(const std::string& name);

}  // namespace veltori::account::testing
