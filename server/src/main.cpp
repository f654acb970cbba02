// veltori-account: the account service. Everything it keeps lives in the SQLite file.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "account_service.h"

namespace {

const char* USAGE =
    "usage: veltori-account --db FILE --listen ADDR:PORT --allow-origin ORIGIN [--allow-origin ORIGIN ...]\n"
    "                       [--cert FILE --key FILE] [--hash-cost interactive|moderate|min]\n"
    "Serves the account API under /api/. ORIGIN is a page allowed to call it with the user's cookie,\n"
    "e.g. https://example.org or veltori://localhost. With --cert and --key it speaks HTTPS.\n";

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "veltori-account: %s\n", problem);
  std::fputs(USAGE, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltori::account;
  std::string db, listen, cert, key;
  ServiceOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") return usage(nullptr);
    if (arg != "--db" && arg != "--listen" && arg != "--allow-origin" && arg != "--cert" && arg != "--key" &&
        arg != "--hash-cost") {
      return usage(("unknown option " + arg).c_str());
    }
    if (!(v = value())) return usage(("missing value after " + arg).c_str());
    if (arg == "--db") db = v;
    if (arg == "--listen") listen = v;
    if (arg == "--allow-origin") options.allowedOrigins.insert(v);
    if (arg == "--cert") cert = v;
    if (arg == "--key") key = v;
    if (arg == "--hash-cost") {
      const std::string cost = v;
      if (cost == "interactive") options.hashCost = HashCost::interactive;
      else if (cost == "moderate") options.hashCost = HashCost::moderate;
      else if (cost == "min") options.hashCost = HashCost::min;
      else return usage("--hash-cost takes interactive, moderate or min");
    }
  }
  if (db.empty() || listen.empty()) return usage("--db and --listen are required");
  if (options.allowedOrigins.empty()) return usage("at least one --allow-origin is required");
  if (cert.empty() != key.empty()) return usage("--cert and --key go together");
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos) return usage("--listen takes ADDR:PORT");
  std::string host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  try {
    port = std::stoi(listen.substr(colon + 1));
  } catch (...) {
    return usage("--listen takes ADDR:PORT");
  }
  if (port < 0 || port > 65535) return usage("the port must be 0 to 65535");
  if (!initCrypto()) {
    std::fputs("veltori-account: cannot initialise the crypto library\n", stderr);
    return 1;
  }

  options.secureCookies = !cert.empty();
  std::unique_ptr<httplib::Server> server;
  if (options.secureCookies) {
    auto secure = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!secure->is_valid()) {
      std::fputs("veltori-account: cannot use the certificate and key\n", stderr);
      return 1;
    }
    server = std::move(secure);
  } else {
    server = std::make_unique<httplib::Server>();
  }

  try {
    AccountStore store(db);
    AccountService service(store, options);
    service.mount(*server);
    const int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
      std::fprintf(stderr, "veltori-account: cannot listen on %s\n", listen.c_str());
      return 1;
    }
    std::printf("veltori-account listening on %s://%s:%d\n", options.secureCookies ? "https" : "http",
                listen.substr(0, colon).c_str(), bound);
    std::fflush(stdout);
    return server->listen_after_bind() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "veltori-account: %s\n", error.what());
    return 1;
  }
}
