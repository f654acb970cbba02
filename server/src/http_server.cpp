/*
 * Serves HTTP on libmicrohttpd with an internal epoll thread pool. Each request is carried in an
 * Exchange that is created on the first callback and deleted by onCompleted. onRequest reads
 * headers through begin and body pieces through takeBody. On the final call it either answers on
 * the event loop, or, when waitsLong picks the request, suspends the connection and queues it for
 * a worker; the worker answers, resumes the connection, and the loop then sends the stored
 * response. start binds the socket itself so that port 0 can report the chosen port, and stop
 * drains the workers before stopping the daemon.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace veltori::account {
namespace {

// Names compare case-insensitively; unequal lengths fail before strncasecmp is called.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Only 413 and 415 have their own error bodies; every other status gets the generic bad-request
// body.
const char* reason(int status) {
  switch (status) {
    case 413:
      return R"({"error":"too-large"})";
    case 415:
      return R"({"error":"unsupported-encoding"})";
    default:
      return R"({"error":"bad-request"})";
  }
}

// One request in progress: its headers, the body so far, a refusal decided early, and the
// answer when a worker made it.
struct Exchange {
  HttpRequest request;
  // Nonzero is a status decided while the body came in; on the final call it is sent instead of
  // running the handler.
  int refusal = 0;
  // Set once the handler has run, so the final callback repeated after a resume sends the stored
  // response instead of running the handler a second time.
  bool answered = false;
  HttpResponse response;
};

MHD_Result collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
  // A null key or value is stored as an empty string, so the lists hold no null pointers.
  static_cast<HeaderList*>(cls)->emplace_back(key ? key : "", value ? value : "");
  return MHD_YES;
}

std::string addressOf(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  // The address is empty when the library cannot report one.
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  } else if (addr->sa_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
  }
  // For any other address family the buffer stays all zeros, so the result is empty.
  return text;
}

MHD_Result send(MHD_Connection* connection, const HttpResponse& res) {
  MHD_Response* response =
      MHD_create_response_from_buffer(res.body.size(), const_cast<char*>(res.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  for (const auto& [name, value] : res.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(res.status), response);
  // This drops only the local reference; a queued response stays alive until the library has sent
  // it.
  MHD_destroy_response(response);
  return queued;
}

MHD_Result refuse(MHD_Connection* connection, int status) {
  HttpResponse res;
  res.status = status;
  res.body = reason(status);
  res.set("Content-Type", "application/json");
  // Asks the client to close the connection after the refusal.
  res.set("Connection", "close");
  return send(connection, res);
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The first match wins, so later values of a repeated header are not seen.
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::param(std::string_view name) const {
  for (const auto& [key, value] : query) {
    // Argument names must match exactly, unlike header names.
    if (key == name) return value;
  }
  return std::nullopt;
}

void HttpResponse::set(std::string_view name, std::string value) {
  // Every earlier header of the same name, in any letter case, is removed before the new one is
  // appended.
  std::erase_if(headers, [&](const auto& h) { return sameName(h.first, name); });
  headers.emplace_back(std::string(name), std::move(value));
}

struct HttpServer::Impl {
  HttpServerOptions options;
  HttpHandler handler;
  MHD_Daemon* daemon = nullptr;

  // Called by the library when the headers are in, for each piece of the body, then once
  // more at the end (and again after a worker answered a set-aside request).
  static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                              const char* upload, size_t* uploadSize, void** state) {
    auto* self = static_cast<Impl*>(cls);
    auto* exchange = static_cast<Exchange*>(*state);
    // A null state means this is the first call for the request: the Exchange is made here and
    // handed back through *state, where later calls and onCompleted find it.
    if (!exchange) {
      *state = exchange = new Exchange;
      // The first call only takes the request line and headers; returning yes lets the library go
      // on to read the body.
      return self->begin(connection, *exchange, url, method);
    }
    // A nonzero size means a body piece has arrived; setting it to zero tells the library the
    // piece was consumed.
    if (*uploadSize != 0) {
      self->takeBody(*exchange, upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    // A body over the limit is refused only here, after all of it has been read and dropped.
    if (exchange->refusal != 0) return refuse(connection, exchange->refusal);
    if (exchange->answered) return send(connection, exchange->response);
    // When waitsLong picks the request and handOver queues it, this call returns without a
    // response, and the call after the resume sends it. Once stopping, handOver returns false and
    // the request is answered here on the loop.
    if (self->options.waitsLong && self->options.waitsLong(exchange->request) && self->handOver(connection, exchange)) {
      return MHD_YES;
    }
    self->answer(*exchange);
    return send(connection, exchange->response);
  }

  // Reads the request line and headers; refuses what cannot be served before reading a byte
  // of the body.
  MHD_Result begin(MHD_Connection* connection, Exchange& exchange, const char* url, const char* method) const {
    HttpRequest& req = exchange.request;
    req.method = method;
    req.path = url;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collect, &req.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &req.query);
    req.remoteAddress = addressOf(connection);
    // A declared length over the limit is refused before any body byte is read. A missing or
    // unparsable length reads as 0 and is left to takeBody's check.
    if (const auto length = req.header("Content-Length")) {
      if (std::strtoull(length->c_str(), nullptr, 10) > options.maxBodyBytes) return refuse(connection, 413);
    }
    // Any Content-Encoding other than identity, compared case-insensitively, gets 415.
    if (const auto encoding = req.header("Content-Encoding"); encoding && !sameName(*encoding, "identity")) {
      return refuse(connection, 415);
    }
    return MHD_YES;
  }

  // Keeps a piece of the body, or past the limit only notes the refusal (the rest is read
  // and dropped, so the answer can still be sent).
  void takeBody(Exchange& exchange, const char* data, std::size_t size) const {
    // The total is checked before appending. With the 16,384-byte default and 16,000 bytes held, a
    // 1,000-byte piece sets 413. From then on even small pieces are dropped, because refusal is
    // nonzero.
    if (exchange.request.body.size() + size > options.maxBodyBytes) {
      exchange.refusal = 413;
    } else if (exchange.refusal == 0) {
      exchange.request.body.append(data, size);
    }
  }

  void answer(Exchange& exchange) {
    try {
      handler(exchange.request, exchange.response);
    } catch (...) {
      // A throwing handler's partial response is discarded entirely and replaced by a bare 500.
      exchange.response = HttpResponse{};
      exchange.response.status = 500;
      exchange.response.body = R"({"error":"server-error"})";
      exchange.response.set("Content-Type", "application/json");
    }
    // Set on both paths, so a resumed connection always has a response to send.
    exchange.answered = true;
  }

  // Workers: each takes a set-aside connection, answers it and gives it back to its loop,
  // which then sends the answer. False once stopping: the caller answers in place.
  struct Job {
    MHD_Connection* connection;
    Exchange* exchange;
  };
  std::mutex jobsMutex;
  std::condition_variable jobsReady;
  std::deque<Job> jobs;
  bool stopping = false;
  std::vector<std::thread> workers;

  bool handOver(MHD_Connection* connection, Exchange* exchange) {
    std::lock_guard lock(jobsMutex);
    if (stopping) return false;
    // The connection is suspended under jobsMutex before the job is queued, so no worker can
    // resume it before the suspension.
    MHD_suspend_connection(connection);
    jobs.push_back({connection, exchange});
    jobsReady.notify_one();
    return true;
  }

  void work() {
    for (;;) {
      Job job{};
      {
        std::unique_lock lock(jobsMutex);
        jobsReady.wait(lock, [&] { return stopping || !jobs.empty(); });
        // With stopping set, workers still drain every queued job before leaving, so no suspended
        // connection is left without a resume.
        if (jobs.empty()) return;  // stopping, and every set-aside connection given back
        job = jobs.front();
        jobs.pop_front();
      }
      answer(*job.exchange);
      // Resuming makes the event loop call onRequest again, and that call sends the response
      // marked answered.
      MHD_resume_connection(job.connection);
    }
  }

  void stopWorkers() {
    {
      std::lock_guard lock(jobsMutex);
      // Set under the same lock that handOver checks, so no job is queued after the workers have
      // started to leave.
      stopping = true;
    }
    jobsReady.notify_all();
    // The joins return only after every queued job has been answered and its connection resumed.
    for (auto& t : workers) t.join();
    workers.clear();
  }

  static void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    // Runs when the library ends a request, whatever the termination code, and frees its Exchange;
    // with a null state, delete does nothing.
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
  }
};

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->handler = std::move(handler);
}

// Destroying a running server stops it, joining the workers and the daemon's threads.
HttpServer::~HttpServer() { stop(); }

namespace {

// A non-blocking listening socket on host:port; sets `port` to the one bound (for port 0).
// -1 with `error` set when it cannot be had.
int listenOn(const std::string& host, int& port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With an empty host, AI_PASSIVE gives the wildcard address; AI_NUMERICSERV fits because the
  // port is always passed as digits.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
      !found) {
    error = "cannot resolve " + host;
    return -1;
  }
  // Only the first address getaddrinfo returns is tried.
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
  const int on = 1;
  // SO_REUSEADDR lets a restarted process bind the port while old connections linger in TIME_WAIT.
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Short-circuiting means bind runs only on a valid socket and listen only after a successful
  // bind; the backlog is 1024.
  const bool bound = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 1024) == 0;
  ::freeaddrinfo(found);
  if (!bound) {
    error = std::string("cannot listen: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  // getsockname reports the port the kernel chose, so a request for 0 returns the real port; ntohs
  // converts it from network byte order.
  port = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  return fd;
}

}  // namespace

int HttpServer::start(const std::string& host, int port, std::string& error) {
  int actualPort = port;
  // actualPort starts as the requested port and is overwritten with the bound one.
  const int fd = listenOn(host, actualPort, error);
  if (fd < 0) return -1;

  const auto& o = impl_->options;
  // Suspend and resume must be enabled at start, or handOver could not set connections aside.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  // HTTPS only when both PEM strings are non-empty.
  const bool tls = !o.certPem.empty() && !o.keyPem.empty();
  if (tls) flags |= MHD_USE_TLS;
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(o.threads), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(o.connectionLimit), nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(o.perAddressLimit), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(o.idleTimeoutSeconds), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(o.headerMemory), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::onCompleted), nullptr},
      {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
  };
  if (tls) {
    // The PEM text is passed in memory; o refers into impl_, so the strings live as long as the
    // daemon.
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(o.certPem.c_str())});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(o.keyPem.c_str())});
  }
  items.push_back({MHD_OPTION_END, 0, nullptr});
  // impl_ is the callback context that onRequest casts back to Impl.
  impl_->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::onRequest, impl_.get(), MHD_OPTION_ARRAY,
                                   items.data(), MHD_OPTION_END);
  if (!impl_->daemon) {
    ::close(fd);
    error = tls ? "cannot start the HTTPS server (certificate or key unusable?)" : "cannot start the HTTP server";
    return -1;
  }
  if (o.waitsLong) {
    // Workers start only when waitsLong is set, and at least one even if workers is 0; without
    // waitsLong, handOver is never reached.
    for (unsigned n = 0; n < std::max(1u, o.workers); ++n)
      impl_->workers.emplace_back([impl = impl_.get()] { impl->work(); });
  }
  return actualPort;
}

void HttpServer::stop() {
  // A second call, or a call before start, does nothing, because daemon is null then.
  if (impl_ && impl_->daemon) {
    // Set-aside connections must be given back before the daemon stops.
    impl_->stopWorkers();
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
  }
}

}  // namespace veltori::account
