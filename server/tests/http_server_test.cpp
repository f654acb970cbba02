// The HTTP layer against hostile clients: compressed bodies, header floods, slow and idle
// connections; and HTTPS.
#include <arpa/inet.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "../bench/loopback.h"
#include "test_service.h"

namespace veltori::account::testing {
namespace {

// Fixture giving each test its own scratch directory under the system temp path, named after the
// process id and the test name so concurrent runs and sibling tests never share a database file.
class HttpLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Crypto setup must succeed before any service is built; a failure stops the test here instead
    // of surfacing later as odd HTTP errors.
    ASSERT_TRUE(initCrypto());
    dir_ = std::filesystem::temp_directory_path() / ("veltori-http-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier crashed run with the same pid and test name before
    // recreating the directory.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string db() const { return (dir_ / "accounts.db").string(); }
  std::filesystem::path dir_;
};

// A plain TCP connection from a chosen loopback address, for clients no library would be.
class RawClient {
 public:
  RawClient(int port, const char* from) : fd_(connectFrom(from, port)) {}
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  // Loops because send may accept only part of the buffer; MSG_NOSIGNAL turns a peer that already
  // closed into a -1 return instead of a SIGPIPE that would kill the test binary.
  bool write(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // What arrives until the peer closes or goes quiet.
  std::string readAll() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fd_ = -1;
};

// Sizes the buffer to Brotli's worst-case bound for the input, then shrinks it to the length the
// encoder reports through `size`.
std::string brotli(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small compressed body that would inflate far past the body limit is never inflated.
TEST_F(HttpLayerTest, CompressedBodiesAreRefused) {
  RunningService api(db());
  // 4 << 20 is 4,194,304 spaces, so the JSON inflates to over four megabytes while a run of spaces
  // compresses to almost nothing.
  const std::string padded = R"({"email":"ann@example.org","password":"password1","deviceId":"dev-app-1",)"
                             R"("pad":")" +
                             std::string(4 << 20, ' ') + R"("})";
  const std::string bomb = brotli(padded);
  // Proves the compressed bytes fit under the body limit, so a refusal can only come from the
  // Content-Encoding, not from size.
  ASSERT_LT(bomb.size(), MAX_BODY_BYTES);
  httplib::Client client("127.0.0.1", api.port());
  const auto result = withTimeouts(client).Post("/api/auth/register", {{"Content-Encoding", "br"}, {"Origin", ORIGIN}},
                                                bomb, "application/json");
  ASSERT_TRUE(result);
  // 415 is Unsupported Media Type: the encoded body is rejected without being decoded.
  EXPECT_EQ(result->status, 415);
  // Nothing was created from it.
  EXPECT_EQ(api.send("POST", "/api/auth/register", credentials("ann@example.org", "password1")).status, 200);
}

// Two header floods, each on its own raw connection; afterwards an ordinary request must still be
// answered.
TEST_F(HttpLayerTest, HeaderFloodsAreCutOff) {
  RunningService api(db());
  struct Case {
    const char* name;
    int count;
    std::size_t length;
  };
  // Case one sends 100,000 lines such as "X-0: aaaaaaaa"; case two sends a single header of 1 <<
  // 20 = 1,048,576 bytes.
  for (const Case& c : {Case{"many small headers", 100000, 8}, Case{"one huge header", 1, 1 << 20}}) {
    SCOPED_TRACE(c.name);
    RawClient raw(api.port(), "127.0.0.1");
    ASSERT_TRUE(raw.connected());
    std::string request = "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n";
    for (int n = 0; n < c.count; ++n) request += "X-" + std::to_string(n) + ": " + std::string(c.length, 'a') + "\r\n";
    request += "\r\n";
    raw.write(request);  // the server may close before taking it all
    const std::string answer = raw.readAll();
    // Any of three outcomes passes: the server closing with no reply, or a 431 or 413 status line;
    // only the first 40 bytes are printed on failure.
    EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 431") || answer.starts_with("HTTP/1.1 413"))
        << answer.substr(0, 40);
  }
  // The server must still serve a normal request after both floods.
  EXPECT_EQ(api.send("GET", "/api/auth/me").status, 200);
}

// Many connections from one address that trickle their headers, or say nothing, must not
// keep a client at another address waiting.
TEST_F(HttpLayerTest, SlowAndIdleClientsDoNotHoldOthersUp) {
  RunningService api(db());
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int n = 0; n < 300; ++n) {
    slow.push_back(std::make_unique<RawClient>(api.port(), "127.0.0.1"));
    if (n % 2 == 0) slow.back()->write("GET /api/auth/me HTTP/1.1\r\nHost: x\r\nX-Slow: 1\r\n");
  }
  for (int round = 0; round < 3; ++round) {
    // Each round feeds the even connections another header line, so they keep looking active
    // rather than simply idle.
    for (std::size_t n = 0; n < slow.size(); n += 2) slow[n]->write("X-More: 1\r\n");
    // Answered at once, not after the slow ones give up (the client waits at most 10 s).
    const Reply reply = api.send("GET", "/api/auth/me", "", "", ORIGIN, "application/json", "127.0.0.2");
    EXPECT_EQ(reply.status, 200) << "round " << round;
  }
}

// A request that waits long (a commit, a password hash) is set aside for a worker; the one
// event loop goes on answering the connection's neighbours meanwhile.
TEST_F(HttpLayerTest, LongRequestsDoNotHoldUpTheirEventLoop) {
  // `entered` is fulfilled once the POST handler starts running; the shared `released` future
  // keeps that handler blocked until the test fulfils `release`.
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  HttpServerOptions options = testHttpOptions();
  // One event-loop thread and one worker, so a GET answered while the POST is held shows the loop
  // was not blocked by it.
  options.threads = 1;
  options.workers = 1;
  HttpServer server(options, [&](const HttpRequest& req, HttpResponse& res) {
    if (req.method == "POST") {
      entered.set_value();
      released.wait();
    }
    res.body = req.method;
  });
  std::string error;
  // Port 0 lets the system choose a free port; start returns that port, or a non-positive value
  // with the reason in `error`.
  const int port = server.start("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error;
  const auto get = [port](const std::string& method) {
    httplib::Client client("127.0.0.1", port);
    withTimeouts(client);
    const auto result = method == "GET" ? client.Get("/") : client.Post("/", "{}", "application/json");
    // On a transport failure the result is the error's name, which can never equal "GET" or
    // "POST", so a timeout fails the comparison instead of hanging.
    return result ? result->body : httplib::to_string(result.error());
  };
  auto held = std::async(std::launch::async, get, "POST");
  // Waits until the POST is inside the handler, so the GET below is sent while it is held.
  entered.get_future().wait();
  EXPECT_EQ(get("GET"), "GET");
  // Releases the POST only after the GET has been checked; held.get() then returns its echoed
  // method.
  release.set_value();
  EXPECT_EQ(held.get(), "POST");
}

TEST_F(HttpLayerTest, HttpsAddsStrictTransportSecurityAndSecureCookies) {
  const auto cert = dir_ / "cert.pem", key = dir_ / "key.pem";
  // Generates a self-signed certificate and key with the openssl command-line tool (which must be
  // on PATH), valid for two days with common name localhost.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout " +
                              key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto options = testOptions();
  options.secureCookies = true;
  auto http = testHttpOptions();
  http.certPem = read(cert);
  http.keyPem = read(key);
  RunningService api(db(), options, http);

  httplib::SSLClient client("127.0.0.1", api.port());
  // Certificate checks are off because the certificate is self-signed.
  withTimeouts(client).enable_server_certificate_verification(false);
  const auto result = client.Post("/api/auth/register", {{"Origin", ORIGIN}},
                                  credentials("ann@example.org", "password1"), "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  // 31,536,000 seconds is 365 × 86,400, one year.
  EXPECT_EQ(result->get_header_value("Strict-Transport-Security"), "max-age=31536000");
  // With secureCookies set, the session cookie must carry Secure together with SameSite=None.
  EXPECT_NE(result->get_header_value("Set-Cookie").find("; Secure; SameSite=None"), std::string::npos);
  const auto preflight = client.Options("/api/favorites", {{"Origin", ORIGIN}});
  ASSERT_TRUE(preflight);
  // A CORS preflight must carry the HSTS header exactly once, not repeated by two layers of the
  // response path.
  EXPECT_EQ(preflight->get_header_value_count("Strict-Transport-Security"), 1u);
}

}  // namespace
}  // namespace veltori::account::testing
