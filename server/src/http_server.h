// A small HTTP/1.1 server on libmicrohttpd: event-driven, so slow or idle clients cost a
// connection slot and a bounded buffer, never a worker thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltori::account {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string path;    // without the query
  HeaderList query;    // decoded GET arguments
  HeaderList headers;  // as sent
  std::string body;
  std::string remoteAddress;

  // The first header or argument of that name (headers case-insensitively), or none.
  std::optional<std::string> header(std::string_view name) const;
  std::optional<std::string> param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  HeaderList headers;
  std::string body;

  // Sets a header, replacing any earlier one of the same name, so none is ever sent twice.
  void set(std::string_view name, std::string value);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

// Whether a request may wait long (a commit's fsync, a password hash): such requests are
// handled on worker threads while their connection is set aside, so the event loop that
// owns it goes on serving its other connections.
using HttpWaitsLong = std::function<bool(const HttpRequest&)>;

struct HttpServerOptions {
  unsigned threads = 16;  // event loops, each serving many connections; more than cores, since
                          // a handler may wait on the database
  unsigned workers = 64;  // for the requests `waitsLong` picks; without it every request is
                          // handled on its event loop
  HttpWaitsLong waitsLong;
  unsigned connectionLimit = 8192;
  unsigned perAddressLimit = 64;         // open connections from one client address
  unsigned idleTimeoutSeconds = 15;      // a connection silent this long is closed
  std::size_t maxBodyBytes = 16 * 1024;  // as sent: bodies are never decompressed
  std::size_t headerMemory = 16 * 1024;  // request line and all headers of one request
  std::string certPem, keyPem;           // HTTPS when both are set
};

class HttpServer {
 public:
  HttpServer(HttpServerOptions options, HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving on background threads. Port 0 picks a free port.
  // Returns the port, or -1 with `error` set.
  int start(const std::string& host, int port, std::string& error);
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltori::account
