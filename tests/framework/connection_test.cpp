// The engine as a careless or hostile client meets it on the wire: requests without a declared
// body, methods the route table does not name, clients that trickle their headers or open
// hundreds of connections, and the client address it reports.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/utils/client_ip.h"
#include "config/config.h"
#include "framework/response/response.h"
#include "framework/web/engine.h"
#include "support/api_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A raw TCP connection to the server, optionally from another loopback source address.
class Wire {
 public:
  explicit Wire(int port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in src{};
      src.sin_family = AF_INET;
      inet_pton(AF_INET, from, &src.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Wire() {
    if (fd_ >= 0) ::close(fd_);
  }
  Wire(const Wire&) = delete;
  Wire(Wire&& o) noexcept : fd_(o.fd_), ok_(o.ok_) { o.fd_ = -1; }

  bool ok() const { return ok_; }
  bool Send(const std::string& s) {
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // Reads until `enough` holds for what arrived, the peer closes, or `limit` passes.
  std::string Read(std::chrono::milliseconds limit,
                   const std::function<bool(const std::string&)>& enough) {
    std::string got;
    auto until = Clock::now() + limit;
    while (!enough(got)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left <= 0ms) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // One whole answer (head, and a body of its Content-Length).
  std::string Answer(std::chrono::milliseconds limit = 5s) {
    return Read(limit, [](const std::string& s) {
      auto end = s.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      auto cl = s.find("Content-Length: ");
      if (cl == std::string::npos || cl > end) return true;
      return s.size() >= end + 4 + std::stoul(s.substr(cl + 16));
    });
  }
  bool ClosedByPeer(std::chrono::milliseconds limit) {
    Read(limit, [](const std::string&) { return false; });
    return closed_;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  bool closed_ = false;
};

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string Body(const std::string& answer) {
  auto p = answer.find("\r\n\r\n");
  return p == std::string::npos ? "" : answer.substr(p + 4);
}

class WireTest : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite() {
    kvtest::Env::Get();
    std::ofstream(kv::config::Data.kvsoft.upFilesPath + "wire.txt") << "hello";
    StartServer();
  }
  int Port() const { return app_->port(); }
};

// RFC 9112 6.3: a request that declares neither a length nor chunked coding has an empty body,
// and reaches its handler at once instead of waiting for a body that never comes.
TEST_F(WireTest, RequestWithoutDeclaredBodyReachesItsHandler) {
  const std::string token = kvtest::TokenFor(1, "admin");
  auto info = [&] {
    auto r = app_->Client().Get("/api/getInfo", kvtest::AuthHeaders(token));
    return kvtest::Json(r).value("code", 0);
  };
  ASSERT_EQ(info(), 200);
  Wire w(Port());
  auto t0 = Clock::now();
  ASSERT_TRUE(w.Send("POST /api/logout HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                     "\r\n\r\n"));
  std::string a = w.Answer();
  EXPECT_LT(Clock::now() - t0, 2s);
  EXPECT_EQ(StatusLine(a), "HTTP/1.1 200 OK") << a;
  EXPECT_EQ(nlohmann::json::parse(Body(a), nullptr, false).value("code", 0), 200) << a;
  EXPECT_EQ(info(), 401) << "signed out";

  // A declared body is still read, on the same connection.
  const std::string login = R"({"username":"admin"})";
  ASSERT_TRUE(w.Send("POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: " + std::to_string(login.size()) + "\r\n\r\n" + login));
  std::string b = w.Answer();
  EXPECT_EQ(StatusLine(b), "HTTP/1.1 200 OK") << b;
  EXPECT_TRUE(nlohmann::json::parse(Body(b), nullptr, false).contains("msg")) << b;
}

// Methods are matched exactly: HEAD, PATCH and methods httplib has never heard of get the
// engine's 404 on /api paths, the connection stays usable, OPTIONS keeps its 204, and the
// upload files still answer HEAD.
TEST_F(WireTest, MethodsTheTableDoesNotNameAnswer404) {
  struct Case {
    std::string request;
    std::string status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"HEAD /api/captchaImage", "HTTP/1.1 404 Not Found", ""},
      {"PATCH /api/logout", "HTTP/1.1 404 Not Found", "404 page not found"},
      {"PROPFIND /api/captchaImage", "HTTP/1.1 404 Not Found", "404 page not found"},
      {"MKCOL /api/system/user", "HTTP/1.1 404 Not Found", "404 page not found"},
      {"OPTIONS /api/login", "HTTP/1.1 204 No Content", ""},
      {"HEAD /upFiles/wire.txt", "HTTP/1.1 200 OK", ""},
      {"GET /upFiles/wire.txt", "HTTP/1.1 200 OK", "hello"},
  };
  Wire w(Port());
  for (const auto& c : cases) {
    ASSERT_TRUE(w.Send(c.request + " HTTP/1.1\r\nHost: x\r\n\r\n")) << c.request;
    std::string a = w.Read(3s, [&](const std::string& s) {
      auto end = s.find("\r\n\r\n");
      return end != std::string::npos && s.size() >= end + 4 + c.body.size();
    });
    EXPECT_EQ(StatusLine(a), c.status) << c.request << "\n" << a;
    EXPECT_EQ(Body(a), c.body) << c.request;
    EXPECT_NE(a.find("Access-Control-Allow-Origin: *"), std::string::npos) << c.request;
  }
  // A foreign method with a body: the body is read and dropped, the next request is intact.
  ASSERT_TRUE(w.Send("PROPFIND /api/x HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                     "GET /upFiles/wire.txt HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::string both = w.Read(3s, [](const std::string& s) { return s.find("hello") != s.npos; });
  EXPECT_EQ(StatusLine(both), "HTTP/1.1 404 Not Found") << both;
  EXPECT_NE(both.find("HTTP/1.1 200 OK"), std::string::npos) << both;
}

// 300 connections from one address that send a header line per second neither hold every
// worker nor delay another client: the address may hold only so many connections, and a head
// that takes too long ends its connection.
TEST_F(WireTest, TricklingClientsDoNotStallOthers) {
  std::vector<Wire> slow;
  for (int i = 0; i < 300; ++i) {
    slow.emplace_back(Port());
    slow.back().Send("GET /api/captchaImage HTTP/1.1\r\n");
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (int n = 0; !stop; ++n) {
      for (auto& w : slow) w.Send("X-Slow-" + std::to_string(n) + ": 1\r\n");
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(1500ms);
  for (int round = 0; round < 3; ++round) {
    Wire normal(Port(), "127.0.0.2");
    ASSERT_TRUE(normal.ok());
    auto t0 = Clock::now();
    normal.Send("GET /api/captchaImage HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string a = normal.Answer(3s);
    auto took = Clock::now() - t0;
    EXPECT_EQ(StatusLine(a), "HTTP/1.1 200 OK") << round;
    EXPECT_LT(took, 1s) << round << ": "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
  }
  stop = true;
  trickle.join();
}

// The head has a total deadline: a client that keeps every single read under the per-read
// timeout is still cut off once its head took longer than the deadline.
TEST(EngineHead, TotalDeadlineEndsATricklingHead) {
  kv::web::EngineOptions o;
  o.headTimeout = 800ms;
  kv::web::Engine engine(o);
  engine.AddRoute("GET", "/ok", {[](kv::web::Context& c) { c.Data(200, "text/plain", "ok"); }});
  int port = engine.BindAnyPort("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serve([&] { engine.Serve(); });

  Wire w(port);
  auto t0 = Clock::now();
  w.Send("GET /ok HTTP/1.1\r\n");
  bool closed = false;
  for (int i = 0; i < 30 && !closed; ++i) {
    w.Send("X-Slow: 1\r\n");
    closed = w.ClosedByPeer(200ms);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(Clock::now() - t0, 2s);

  // A request that arrives whole is answered, also after an idle pause on the connection.
  Wire good(port);
  good.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Body(good.Answer()), "ok");
  std::this_thread::sleep_for(1200ms);
  good.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Body(good.Answer()), "ok") << "the idle wait is not part of the head";
  engine.Stop();
  serve.join();
}

// Heads that never end wait on the event loop, not on a worker: with two workers, forty
// connections trickling their heads from four addresses leave a whole request answered at once.
TEST(EngineHead, TricklingHeadsHoldNoWorker) {
  kv::web::EngineOptions o;
  o.threads = 2;
  kv::web::Engine engine(o);
  engine.AddRoute("GET", "/ok", {[](kv::web::Context& c) { c.Data(200, "text/plain", "ok"); }});
  int port = engine.BindAnyPort("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serve([&] { engine.Serve(); });
  std::vector<Wire> slow;
  for (int i = 0; i < 40; ++i) {
    slow.emplace_back(port, ("127.0.0." + std::to_string(2 + i % 4)).c_str());
    slow.back().Send("GET /ok HTTP/1.1\r\nX-Slow: 1\r\n");
  }
  std::this_thread::sleep_for(300ms);
  for (auto& w : slow) w.Send("X-Slow-2: 1\r\n");
  for (int round = 0; round < 3; ++round) {
    Wire normal(port, "127.0.0.9");
    auto t0 = Clock::now();
    normal.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Body(normal.Answer(3s)), "ok") << round;
    EXPECT_LT(Clock::now() - t0, 500ms) << round;
  }
  // The slow ones are still served once their heads end.
  slow.front().Send("\r\n");
  EXPECT_EQ(Body(slow.front().Answer(3s)), "ok");
  engine.Stop();
  serve.join();
}

// The connection cap per client address: beyond it new connections are closed at once, while
// another address is served.
TEST(EngineHead, ConnectionsPerAddressAreCapped) {
  kv::web::EngineOptions o;
  o.maxConnsPerClient = 4;
  kv::web::Engine engine(o);
  engine.AddRoute("GET", "/ok", {[](kv::web::Context& c) { c.Data(200, "text/plain", "ok"); }});
  int port = engine.BindAnyPort("127.0.0.1");
  std::thread serve([&] { engine.Serve(); });
  std::vector<Wire> held;
  for (int i = 0; i < 4; ++i) {
    held.emplace_back(port);
    held.back().Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Body(held.back().Answer()), "ok") << i;  // kept alive afterwards
  }
  Wire fifth(port);
  fifth.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(fifth.ClosedByPeer(2s));
  Wire other(port, "127.0.0.2");
  other.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Body(other.Answer()), "ok");
  held.pop_back();  // a slot comes free when a connection ends
  std::this_thread::sleep_for(200ms);
  Wire again(port);
  again.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Body(again.Answer()), "ok");
  engine.Stop();
  serve.join();
}

// On the dual-stack socket an IPv4 client is reported as IPv4, and forwarding headers are
// believed only from the trusted proxies.
TEST(EngineClientAddress, MappedAddressesAndTrustedProxies) {
  kvtest::Env::Get();
  auto saved = kv::config::Data.server.trustedProxies;
  kvtest::AppServer app(
      [](kv::web::Engine& e) {
        e.AddRoute("GET", "/api/who", {[](kv::web::Context& c) {
                     c.Data(200, "text/plain", c.RemoteAddr() + "|" + kv::utils::RequestClientIP(c));
                   }});
      },
      "::");
  struct Case {
    std::vector<std::string> trusted;
    httplib::Headers headers;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{"127.0.0.1", "::1"}, {}, "127.0.0.1|127.0.0.1"},
      {{"127.0.0.1", "::1"}, {{"X-Forwarded-For", "8.8.8.8, 10.0.0.1"}}, "127.0.0.1|8.8.8.8"},
      {{"127.0.0.1", "::1"}, {{"X-Real-IP", "::ffff:9.9.9.9"}}, "127.0.0.1|9.9.9.9"},
      {{"10.1.1.1"}, {{"X-Forwarded-For", "8.8.8.8"}}, "127.0.0.1|127.0.0.1"},
      {{"10.1.1.1"}, {{"X-Real-IP", "8.8.8.8"}}, "127.0.0.1|127.0.0.1"},
      {{"::ffff:127.0.0.1"}, {{"X-Forwarded-For", "8.8.8.8"}}, "127.0.0.1|8.8.8.8"},
  };
  for (const auto& c : cases) {
    kv::config::Data.server.trustedProxies = c.trusted;
    auto res = app.Client().Get("/api/who", c.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, c.want) << c.trusted.front();
  }
  kv::config::Data.server.trustedProxies = saved;
}

}  // namespace
