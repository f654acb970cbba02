// Load generator for the account service (loopback only): many keep-alive clients listing
// and toggling favorites, driven by a few event loops, then a check that every acknowledged
// toggle is in the final lists.
// With --slow N it instead holds N slow connections open from one address and times plain
// requests from another.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int port = 0;
  int clients = 200;
  int seconds = 10;
  long maxRequests = 300000;
  int accounts = 20;
  int sources = 8;  // loopback addresses the clients spread over: 127.0.0.2 ...
  int slow = 0;
  int loops = 2;  // event loops driving the clients
  int rate = 0;   // requests per second over all clients; 0: each client sends as soon as answered
  std::string origin = "veltori://localhost";
};

class Connection {
 public:
  Connection(int port, const std::string& from) : port_(port), from_(from) {}
  ~Connection() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool open() {
    close();
    fd_ = veltori::account::connectFrom(from_.c_str(), port_);
    return fd_ >= 0;
  }
  bool sendRaw(const std::string& data) {
    if (fd_ < 0 && !open()) return false;
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // One request on the kept-alive connection; status 0 when it failed.
  int request(const std::string& method, const std::string& path, const std::string& body, const std::string& cookie,
              const std::string& origin, std::string& responseBody, std::string* setCookie = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !open()) return 0;
      std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
                        "\r\nContent-Type: application/json\r\n";
      if (!cookie.empty()) req += "Cookie: " + cookie + "\r\n";
      req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      if (::send(fd_, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
        close();
        continue;
      }
      const int status = readResponse(responseBody, setCookie);
      if (status > 0) return status;
      close();
      if (attempt == 0 && buffer_.empty()) continue;  // the server closed an idle connection: reconnect once
      return 0;
    }
    return 0;
  }

 private:
  int readResponse(std::string& body, std::string* setCookie) {
    buffer_.clear();
    std::size_t headerEnd;
    while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return 0;
    }
    const std::string head = buffer_.substr(0, headerEnd);
    const int status = std::atoi(head.c_str() + 9);
    std::size_t length = 0;
    bool closeAfter = false;
    std::size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      const std::size_t end = head.find("\r\n", pos);
      const std::string line = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      if (strncasecmp(line.c_str(), "content-length:", 15) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
      if (strncasecmp(line.c_str(), "connection: close", 17) == 0) closeAfter = true;
      if (setCookie && strncasecmp(line.c_str(), "set-cookie:", 11) == 0) {
        *setCookie = line.substr(12, line.find(';') - 12);
      }
    }
    while (buffer_.size() < headerEnd + 4 + length) {
      if (!fill()) return 0;
    }
    body = buffer_.substr(headerEnd + 4, length);
    if (closeAfter) close();
    return status;
  }
  bool fill() {
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int port_;
  std::string from_;
  int fd_ = -1;
  std::string buffer_;
};

std::set<long> parseFavorites(const std::string& body) {
  std::set<long> out;
  const auto at = body.find("\"favorites\":[");
  if (at == std::string::npos) return out;
  const char* p = body.c_str() + at + 13;
  while (*p && *p != ']') {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    out.insert(v);
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

std::string source(int i, int sources) { return "127.0.0." + std::to_string(2 + i % sources); }

int slowClients(const Options& o) {
  // Plain requests from 127.0.0.2 while nobody else is connected, then again while N
  // connections from 127.0.0.1 trickle header lines or sit idle.
  const auto timeRequests = [&](int count) {
    std::vector<double> ms;
    for (int n = 0; n < count; ++n) {
      Connection c(o.port, "127.0.0.2");
      std::string body;
      const auto start = Clock::now();
      const int status = c.request("GET", "/api/auth/me", "", "", o.origin, body);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (status != 200) ms.back() = 1e9;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ms;
  };
  auto quiet = timeRequests(20);
  std::vector<std::unique_ptr<Connection>> slow;
  int opened = 0;
  for (int n = 0; n < o.slow; ++n) {
    slow.push_back(std::make_unique<Connection>(o.port, "127.0.0.1"));
    if (slow.back()->open()) ++opened;
    if (n % 2 == 0) slow.back()->sendRaw("GET /api/auth/me HTTP/1.1\r\nHost: x\r\n");
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop) {
      for (std::size_t n = 0; n < slow.size(); n += 2) slow[n]->sendRaw("X-Slow: 1\r\n");
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto loaded = timeRequests(40);
  stop = true;
  trickle.join();
  const double q50 = percentile(quiet, 0.5), l50 = percentile(loaded, 0.5);
  const double lmax = *std::max_element(loaded.begin(), loaded.end());
  std::printf("slow clients: %d opened from 127.0.0.1 (half trickling a header line a second, half idle)\n", opened);
  std::printf(
      "request from 127.0.0.2: alone p50 %.2f ms; with slow clients p50 %.2f ms, max %.2f ms; added delay (max - alone "
      "p50) %.2f ms\n",
      q50, l50, lmax, lmax - q50);
  return 0;
}

// One client: lists or toggles favorites at random, one request at a time. Without a rate it
// sends the next request as soon as the answer is in (a closed loop). With one, each request
// has a due time on the client's schedule, and its latency counts from that time, not from
// when it could be sent: a slow answer delays the next request, and that wait counts too
// (otherwise a stalled service would hide its stall by slowing the clients down).
struct LoadClient {
  int index = 0;
  std::string cookie, origin;
  std::set<long>* expected = nullptr;
  std::vector<double>* listLatencies = nullptr;
  std::vector<double>* toggleLatencies = nullptr;
  unsigned seed = 0;
  bool toggle = false;
  long entry = 0;
  Clock::time_point sent;
  Clock::time_point due;       // with a rate: when the next request is due
  Clock::duration interval{};  // with a rate: time between this client's requests
  int fd = -1;
  std::string buffer;

  std::string nextRequest() {
    seed = seed * 1103515245u + 12345u;
    toggle = (seed >> 16) % 2 == 0;
    entry = 1000000L + index * 100L + static_cast<long>((seed >> 8) % 20);
    const std::string device = "bench-" + std::to_string(index);
    const std::string body =
        toggle ? R"({"deviceId":")" + device + R"(","entryId":)" + std::to_string(entry) + "}" : "";
    sent = interval.count() > 0 ? due : Clock::now();
    return (toggle ? "POST /api/favorites" : "GET /api/favorites?deviceId=" + device) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
           "\r\nContent-Type: application/json\r\nCookie: " + cookie +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // Takes the answer once it is all in `buffer`; false while more is to come.
  bool finish(std::atomic<long>& errors) {
    const std::size_t headerEnd = buffer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return false;
    const std::size_t at = buffer.find("\r\nContent-Length:");
    const std::size_t length = at < headerEnd ? std::strtoul(buffer.c_str() + at + 17, nullptr, 10) : 0;
    if (buffer.size() < headerEnd + 4 + length) return false;
    (toggle ? toggleLatencies : listLatencies)
        ->push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    const std::string body = buffer.substr(headerEnd + 4, length);
    const bool ok = buffer.starts_with("HTTP/1.1 200") && body.find("\"authed\":true") != std::string::npos;
    buffer.erase(0, headerEnd + 4 + length);
    if (!ok) {
      ++errors;
    } else if (toggle) {
      // Acknowledged: the answer's list says whether it is now in or out.
      if (parseFavorites(body).count(entry))
        expected->insert(entry);
      else
        expected->erase(entry);
    }
    return true;
  }
};

bool sendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EAGAIN)
      std::this_thread::yield();
    else
      return false;
  }
  return true;
}

// Runs the clients on one epoll loop until `more` says stop and every answer is in.
void drive(std::vector<LoadClient*>& clients, const Options& o, const std::function<bool()>& more,
           Clock::time_point deadline, std::atomic<long>& errors) {
  const int poller = ::epoll_create1(EPOLL_CLOEXEC);
  std::size_t active = 0;
  // (Re)connects the client and sends its next request; false when it is finished.
  const auto issue = [&](LoadClient* c) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (c->fd < 0) {
        c->fd = veltori::account::connectFrom(source(c->index, o.sources).c_str(), o.port);
        if (c->fd < 0) break;
        ::fcntl(c->fd, F_SETFL, ::fcntl(c->fd, F_GETFL) | O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = c;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, c->fd, &event);
      }
      c->buffer.clear();
      if (sendAll(c->fd, c->nextRequest())) return true;
      ::close(c->fd);
      c->fd = -1;
    }
    ++errors;
    return false;
  };
  const auto retire = [&](LoadClient* c) {
    --active;
    if (c->fd >= 0) ::close(c->fd);
    c->fd = -1;
  };
  // With a rate, clients whose next request is not yet due wait here.
  std::vector<LoadClient*> waiting;
  const bool paced = o.rate > 0;
  // Sends the client's next request now or, with a rate, when it is due.
  const auto next = [&](LoadClient* c) {
    if (paced) {
      c->due += c->interval;
      if (c->due >= deadline) {  // its schedule is over
        retire(c);
        return;
      }
      if (c->due > Clock::now()) {
        waiting.push_back(c);
        return;
      }
    }
    if (!(more() && issue(c))) retire(c);
  };
  for (LoadClient* c : clients) {
    ++active;
    if (paced) {
      waiting.push_back(c);
    } else if (!(more() && issue(c))) {
      retire(c);
    }
  }
  std::vector<epoll_event> events(64);
  char chunk[16384];
  while (active > 0) {
    int timeout = 1000;
    if (!waiting.empty()) {
      const auto now = Clock::now();
      for (std::size_t i = 0; i < waiting.size();) {
        LoadClient* c = waiting[i];
        if (c->due <= now) {
          waiting[i] = waiting.back();
          waiting.pop_back();
          if (!(more() && issue(c))) retire(c);
        } else {
          ++i;
        }
      }
      auto soonest = Clock::time_point::max();
      for (LoadClient* c : waiting) soonest = std::min(soonest, c->due);
      if (!waiting.empty()) {
        timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now()).count());
        timeout = std::clamp(timeout, 0, 1000);
      }
      if (active == 0) break;
    }
    const int n = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), timeout);
    for (int k = 0; k < n; ++k) {
      auto* c = static_cast<LoadClient*>(events[static_cast<std::size_t>(k)].data.ptr);
      const ssize_t got = ::recv(c->fd, chunk, sizeof chunk, 0);
      if (got < 0 && errno == EAGAIN) continue;
      if (got <= 0) {  // closed or failed mid-answer
        ++errors;
        ::close(c->fd);
        c->fd = -1;
        next(c);
      } else {
        c->buffer.append(chunk, static_cast<std::size_t>(got));
        if (c->finish(errors)) next(c);
      }
    }
  }
  ::close(poller);
}

// Signs up the accounts, each from its own address (sign-ups are throttled per address);
// their session cookies, or none when the service refused one.
std::optional<std::vector<std::string>> signUpAccounts(const Options& o) {
  std::vector<std::string> cookies(static_cast<std::size_t>(o.accounts));
  const long stamp = static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
  for (int a = 0; a < o.accounts; ++a) {
    // From addresses that change with each run, so that runs against one service are not
    // refused by its sign-up limit.
    Connection c(o.port, "127.1." + std::to_string(stamp % 250) + "." + std::to_string(1 + a % 250));
    std::string body;
    const std::string email = "bench" + std::to_string(stamp) + "-" + std::to_string(a) + "@example.org";
    const int status = c.request(
        "POST", "/api/auth/register",
        R"({"email":")" + email + R"(","password":"bench password","deviceId":"bench-)" + std::to_string(a) + R"("})",
        "", o.origin, body, &cookies[static_cast<std::size_t>(a)]);
    if (status != 200) {
      std::fprintf(stderr, "account-bench: sign-up answered %d: %s\n", status, body.c_str());
      return std::nullopt;
    }
  }
  return cookies;
}

// Acknowledged states missing from (or lingering in) the accounts' final lists; none when a
// list cannot be had.
std::optional<long> lostUpdates(const Options& o, const std::vector<std::string>& cookies,
                                const std::vector<std::set<long>>& expected) {
  long lost = 0;
  for (int a = 0; a < o.accounts; ++a) {
    Connection c(o.port, "127.0.0.2");
    std::string body;
    if (c.request("GET", "/api/favorites?deviceId=check", "", cookies[static_cast<std::size_t>(a)], o.origin, body) !=
        200) {
      std::fprintf(stderr, "account-bench: final list unavailable\n");
      return std::nullopt;
    }
    const auto final = parseFavorites(body);
    std::set<long> want;
    for (int i = a; i < o.clients; i += o.accounts) {
      want.insert(expected[static_cast<std::size_t>(i)].begin(), expected[static_cast<std::size_t>(i)].end());
    }
    for (long e : want) lost += final.count(e) ? 0 : 1;
    for (long e : final) lost += want.count(e) ? 0 : 1;
  }
  return lost;
}

int load(const Options& o) {
  const auto signedUp = signUpAccounts(o);
  if (!signedUp) return 1;
  const std::vector<std::string>& cookies = *signedUp;
  std::atomic<long> issued{0}, errors{0};
  // Per client: list and toggle latencies apart, since toggles wait for a commit.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(o.clients));
  std::vector<std::vector<double>> toggleLatencies(static_cast<std::size_t>(o.clients));
  // Each client owns its own entry ids within its account, so the final list is predictable.
  std::vector<std::set<long>> expected(static_cast<std::size_t>(o.clients));
  std::vector<LoadClient> clients;
  clients.reserve(static_cast<std::size_t>(o.clients));
  for (int i = 0; i < o.clients; ++i) {
    const auto n = static_cast<std::size_t>(i);
    LoadClient& c = clients.emplace_back();
    c.index = i;
    c.cookie = cookies[static_cast<std::size_t>(i % o.accounts)];
    c.origin = o.origin;
    c.expected = &expected[n];
    c.listLatencies = &latencies[n];
    c.toggleLatencies = &toggleLatencies[n];
    c.seed = static_cast<unsigned>(i) * 2654435761u;
  }
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(o.seconds);
  if (o.rate > 0) {
    // Each client sends clients/rate seconds apart, the clients' schedules spread evenly.
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(o.clients) / o.rate));
    for (LoadClient& c : clients) {
      c.interval = interval;
      c.due = start + interval * c.index / o.clients;
    }
  }
  // A few event loops drive all the clients, so the load generator costs little CPU next to
  // the service on the same cores (one thread per client cost about a third of a core).
  std::vector<std::thread> threads;
  for (int t = 0; t < o.loops; ++t) {
    threads.emplace_back([&, t] {
      std::vector<LoadClient*> mine;
      for (std::size_t i = static_cast<std::size_t>(t); i < clients.size(); i += static_cast<std::size_t>(o.loops)) {
        mine.push_back(&clients[i]);
      }
      const auto more = [&] { return Clock::now() < deadline && issued.fetch_add(1) < o.maxRequests; };
      drive(mine, o, more, deadline, errors);
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> lists, toggles, all;
  for (auto& l : latencies) lists.insert(lists.end(), l.begin(), l.end());
  for (auto& l : toggleLatencies) toggles.insert(toggles.end(), l.begin(), l.end());
  all = lists;
  all.insert(all.end(), toggles.begin(), toggles.end());
  const auto lostOrNone = lostUpdates(o, cookies, expected);
  if (!lostOrNone) return 1;
  const long lost = *lostOrNone;
  const double p50 = percentile(all, 0.5), p99 = percentile(all, 0.99);
  const std::string offered = o.rate > 0 ? "at " + std::to_string(o.rate) + " req/s offered" : "closed loop";
  std::printf(
      "clients %d (%s) over %d addresses, %d accounts, %.1f s: %zu requests, %.0f req/s, p50 %.2f ms, p99 %.2f ms, "
      "errors %ld, lost updates %ld\n",
      o.clients, offered.c_str(), o.sources, o.accounts, seconds, all.size(), static_cast<double>(all.size()) / seconds,
      p50, p99, errors.load(), lost);
  std::printf("  lists p50 %.2f ms, p99 %.2f ms; toggles p50 %.2f ms, p99 %.2f ms\n", percentile(lists, 0.5),
              percentile(lists, 0.99), percentile(toggles, 0.5), percentile(toggles, 0.99));
  return errors == 0 && lost == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--port")
      o.port = std::atoi(v);
    else if (a == "--clients")
      o.clients = std::clamp(std::atoi(v), 1, 2000);
    else if (a == "--seconds")
      o.seconds = std::clamp(std::atoi(v), 1, 120);
    else if (a == "--max-requests")
      o.maxRequests = std::clamp(std::atol(v), 1L, 5000000L);
    else if (a == "--accounts")
      o.accounts = std::clamp(std::atoi(v), 1, 250);
    else if (a == "--sources")
      o.sources = std::clamp(std::atoi(v), 1, 200);
    else if (a == "--loops")
      o.loops = std::clamp(std::atoi(v), 1, 64);
    else if (a == "--rate")
      o.rate = std::clamp(std::atoi(v), 0, 1000000);
    else if (a == "--slow")
      o.slow = std::clamp(std::atoi(v), 0, 5000);
    else if (a == "--origin")
      o.origin = v;
    else {
      std::fprintf(stderr, "account-bench: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.port <= 0) {
    std::fputs(
        "usage: account-bench --port N [--clients 200] [--seconds 10] [--max-requests N] [--accounts 20]\n"
        "                     [--sources 8] [--loops 2] [--rate N] [--slow N] [--origin ORIGIN]\n"
        "                     (talks to 127.0.0.1 only; --rate: requests per second over all clients)\n",
        stderr);
    return 2;
  }
  return o.slow > 0 ? slowClients(o) : load(o);
}
