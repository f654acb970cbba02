// veltori-account: the account service. Everything it keeps lives in its database.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "account_service.h"

namespace {

const char* USAGE =
    "usage: veltori-account --db FILE|postgresql://... --listen ADDR:PORT --allow-origin ORIGIN [--allow-origin ORIGIN "
    "...]\n"
    "                       [--cert FILE --key FILE] [--hash-cost interactive|moderate|min] [--threads N]\n"
    "Serves the account API under /api/. --db is a SQLite file (created when missing) or a PostgreSQL\n"
    "URL that several instances may share. ORIGIN is a page allowed to call it with the user's cookie,\n"
    "e.g. https://example.org or veltori://localhost. With --cert and --key it speaks HTTPS.\n";

// Prints the problem, if any, and then the usage text to stderr; status 2 marks a command-line
// error, while failures after parsing exit with 1.
int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "veltori-account: %s\n", problem);
  std::fputs(USAGE, stderr);
  return 2;
}

// Reads the whole file in binary mode; returns false only when the file cannot be opened.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// What the command line asks for.
struct Settings {
  std::string db, host, listen;
  int port = 0;
  veltori::account::ServiceOptions service;
  veltori::account::HttpServerOptions http;
};

// Splits --listen ADDR:PORT (ADDR may be [IPv6]) into host and port; the problem, or null.
const char* splitListen(Settings& settings) {
  // Splitting at the last colon keeps IPv6 colons in the host: "[::1]:8080" gives host "::1" and
  // port 8080.
  const auto colon = settings.listen.rfind(':');
  if (colon == std::string::npos) return "--listen takes ADDR:PORT";
  settings.host = settings.listen.substr(0, colon);
  // Brackets are stripped only when they enclose at least one character.
  if (settings.host.size() > 2 && settings.host.front() == '[' && settings.host.back() == ']') {
    settings.host = settings.host.substr(1, settings.host.size() - 2);
  }
  try {
    // stoi stops at the first non-digit, so "8080x" is read as 8080; an empty or non-numeric port
    // throws, and that is reported as a usage error.
    settings.port = std::stoi(settings.listen.substr(colon + 1));
  } catch (...) {
    return "--listen takes ADDR:PORT";
  }
  // Port 0 is accepted; the server then picks a free port and prints it.
  if (settings.port < 0 || settings.port > 65535) return "the port must be 0 to 65535";
  return nullptr;
}

// Fills `settings` from the arguments; an exit status when the process should end here.
std::optional<int> parseArguments(int argc, char** argv, Settings& settings) {
  using namespace veltori::account;
  std::string cert, key;
  auto& options = settings.service;
  auto& http = settings.http;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i past the value it returns, so the loop resumes after that value; null when the
    // option is the last argument.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") return usage(nullptr);
    // Every known option takes a value, so an unknown name is rejected before anything is read as
    // its value.
    if (arg != "--db" && arg != "--listen" && arg != "--allow-origin" && arg != "--cert" && arg != "--key" &&
        arg != "--hash-cost" && arg != "--threads") {
      return usage(("unknown option " + arg).c_str());
    }
    if (!(v = value())) return usage(("missing value after " + arg).c_str());
    if (arg == "--db") settings.db = v;
    if (arg == "--listen") settings.listen = v;
    // Repeating --allow-origin adds more origins; any other repeated option keeps its last value.
    if (arg == "--allow-origin") options.allowedOrigins.insert(v);
    if (arg == "--cert") cert = v;
    if (arg == "--key") key = v;
    if (arg == "--threads") {
      // atoi gives 0 for non-numeric text, which the range check then refuses.
      const int n = std::atoi(v);
      if (n < 1 || n > 256) return usage("--threads takes 1 to 256");
      http.threads = static_cast<unsigned>(n);
    }
    if (arg == "--hash-cost") {
      const std::string cost = v;
      if (cost == "interactive")
        options.hashCost = HashCost::interactive;
      else if (cost == "moderate")
        options.hashCost = HashCost::moderate;
      else if (cost == "min")
        options.hashCost = HashCost::min;
      else
        return usage("--hash-cost takes interactive, moderate or min");
    }
  }
  // Requirements are checked only after every argument has been read, so the order of options does
  // not matter.
  if (settings.db.empty() || settings.listen.empty()) return usage("--db and --listen are required");
  if (options.allowedOrigins.empty()) return usage("at least one --allow-origin is required");
  if (cert.empty() != key.empty()) return usage("--cert and --key go together");
  if (const char* problem = splitListen(settings)) return usage(problem);
  if (!cert.empty() && (!readFile(cert, http.certPem) || !readFile(key, http.keyPem))) {
    std::fputs("veltori-account: cannot read the certificate or key\n", stderr);
    return 1;
  }
  // Cookies are marked secure exactly when HTTPS is served.
  options.secureCookies = !cert.empty();
  // No value means the caller goes on to serve.
  return std::nullopt;
}

// Serves until SIGINT or SIGTERM, purging expired sessions every hour.
int serve(Settings& settings, const sigset_t& stopSignals) {
  using namespace veltori::account;
  // The store and the service are set up before the server, and expired sessions are purged once
  // before the first request.
  const auto store = openStore(settings.db);
  AccountService service(*store, settings.service);
  service.purgeExpired();
  // The handler holds service by reference; server is declared after service, so it is destroyed
  // first.
  HttpServer server(settings.http, [&service](const HttpRequest& req, HttpResponse& res) { service.handle(req, res); });
  std::string error;
  const int bound = server.start(settings.host, settings.port, error);
  if (bound < 0) {
    std::fprintf(stderr, "veltori-account: %s (%s)\n", error.c_str(), settings.listen.c_str());
    return 1;
  }
  std::printf("veltori-account listening on %s://%s:%d\n", settings.service.secureCookies ? "https" : "http",
              settings.listen.substr(0, settings.listen.rfind(':')).c_str(), bound);
  std::fflush(stdout);
  const timespec hour{3600, 0};
  // sigtimedwait returns below zero when the hour passes without a signal, so the loop purges
  // hourly and ends at the first SIGINT or SIGTERM.
  while (sigtimedwait(&stopSignals, nullptr, &hour) < 0) {
    try {
      service.purgeExpired();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "veltori-account: purge failed: %s\n", e.what());
    }
  }
  // The HTTP server stops before the service and the store go out of scope.
  server.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltori::account;
  Settings settings;
  // These are set before parsing, and no option overrides them.
  settings.http.maxBodyBytes = MAX_BODY_BYTES;
  settings.http.waitsLong = AccountService::waitsLong;
  if (const auto exitStatus = parseArguments(argc, argv, settings)) return *exitStatus;
  if (!initCrypto()) {
    std::fputs("veltori-account: cannot initialise the crypto library\n", stderr);
    return 1;
  }

  // Signals are taken synchronously in serve(); block them before any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Every thread started later inherits this mask, so only sigtimedwait in serve receives these
  // signals.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a closed client socket then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  try {
    return serve(settings, stopSignals);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "veltori-account: %s\n", error.what());
    return 1;
  }
}
