#include "framework/web/engine.h"
#include "framework/web/static_files.h"
#include "platform/unique_fd.h"

#include <arpa/inet.h>
#include <execinfo.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <boost/asio.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <limits>
#include <thread>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>


namespace kv::web {

namespace {

using Clock = std::chrono::steady_clock;

// The method of the request being answered on this thread when the engine had to hand it to
// httplib under another name (httplib refuses methods it does not know with a bare 400).
thread_local std::string tlsForeignMethod;

bool KnownToHttplib(std::string_view m) {
  for (std::string_view k : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS",
                             "TRACE", "PATCH", "PRI"})
    if (m == k) return true;
  return false;
}

bool MethodChar(char ch) { return ch >= 'A' && ch <= 'Z'; }

// The peer as text; an IPv4 client of the dual-stack socket is reported as IPv4.
void SocketAddress(const sockaddr_storage& ss, std::string& ip, int& port) {
  char buf[INET6_ADDRSTRLEN] = {0};
  ip.clear();
  port = 0;
  if (ss.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(ss);
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    port = ntohs(a.sin_port);
  } else if (ss.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(ss);
    if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
      inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], buf, sizeof buf);
    } else {
      inet_ntop(AF_INET6, &a.sin6_addr, buf, sizeof buf);
    }
    port = ntohs(a.sin6_port);
  }
  ip = buf;
}

// Reads of a request that the event loop has already begun: what the loop read comes first,
// then the socket (non-blocking since the loop owns it), each wait bounded by the read timeout.
class ConnStream final : public httplib::Stream {
 public:
  ConnStream(int sock, std::string buffered, std::chrono::microseconds readLimit,
             std::chrono::microseconds writeLimit)
      : sock_(sock), buf_(std::move(buffered)), readLimit_(readLimit), writeLimit_(writeLimit) {}

  bool is_readable() const override { return pos_ < buf_.size() || Wait(POLLIN, readLimit_); }
  bool is_writable() const override { return Wait(POLLOUT, writeLimit_); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ < buf_.size()) {
      std::size_t n = std::min(size, buf_.size() - pos_);
      std::memcpy(ptr, buf_.data() + pos_, n);
      pos_ += n;
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      ssize_t r = ::recv(sock_, ptr, size, 0);
      if (r >= 0) return r;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!Wait(POLLIN, readLimit_)) return -1;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::send(sock_, ptr + done, size - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!Wait(POLLOUT, writeLimit_)) return done ? static_cast<ssize_t>(done) : -1;
        continue;
      }
      if (n <= 0) return done ? static_cast<ssize_t>(done) : -1;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) SocketAddress(ss, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) SocketAddress(ss, ip, port);
  }
  socket_t socket() const override { return sock_; }

  // What was read beyond the answered request (the start of a pipelined next one).
  std::string Leftover() { return buf_.substr(std::min(pos_, buf_.size())); }

 private:
  bool Wait(short events, std::chrono::microseconds limit) const {
    pollfd p{sock_, events, 0};
    int ms = static_cast<int>((limit.count() + 999) / 1000);
    for (;;) {
      int r = ::poll(&p, 1, ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if (events == POLLOUT && (p.revents & (POLLERR | POLLHUP))) return false;
      return true;
    }
  }

  int sock_;
  std::string buf_;
  std::size_t pos_ = 0;
  std::chrono::microseconds readLimit_, writeLimit_;
};

namespace asio = boost::asio;
namespace http = boost::beast::http;

// A head longer than this is not waited for: the connection ends.
constexpr std::size_t kHeadMax = 64 * 1024;
// A declared body up to this size is read on the event loop with its head; a longer or chunked
// one is read by the handler's worker as it streams in.
constexpr std::size_t kLoopBodyMax = 64 * 1024;

}  // namespace

// Connections live on event loops (Boost.Asio over epoll): a connection waits there, holding no
// worker, until a whole request head -- and a small declared body -- has arrived; only then is
// the request handed to a worker, which runs httplib's request handling (parsing, the handlers,
// the answer) over what the loop read, and gives the connection back to its loop afterwards.
// The loop bounds the idle wait between requests, a head's total time from its first byte, the
// head's size and the connections of one client address.
class Engine::Server : public httplib::Server {
 public:
  Server(const EngineOptions& o, int threads)
      : headTimeout_(o.headTimeout), maxPerClient_(o.maxConnsPerClient), threads_(threads) {
    unsigned hw = std::max(2u, std::thread::hardware_concurrency());
    loops_.resize(std::min(4u, hw / 2));
    for (auto& l : loops_) l = std::make_unique<asio::io_context>(1);
  }

  // cpp-httplib listens with a backlog of 5; a browser opening six connections at once, times
  // a few users, overflows that.
  bool BindDeep(const std::string& host, int port) {
    if (!bind_to_port(host, port)) return false;
    ::listen(svr_sock_, 1024);
    return true;
  }
  int BindAnyDeep(const std::string& host) {
    int port = bind_to_any_port(host);
    if (port > 0) ::listen(svr_sock_, 1024);
    return port;
  }

  bool Run() {
    if (svr_sock_ == INVALID_SOCKET || stopping_) return false;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(svr_sock_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return false;
    boost::system::error_code ec;
    acceptor_ = std::make_unique<asio::ip::tcp::acceptor>(*loops_[0]);
    acceptor_->assign(ss.ss_family == AF_INET6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4(),
                      svr_sock_, ec);
    if (ec) return false;
    // The acceptor owns and closes the listening socket now. httplib still reads svr_sock_ as
    // its "not shutting down" signal while it streams a body from a content provider (an
    // invalid one ends the stream after the headers), so a placeholder stands in for it until
    // Halt.
    svr_sock_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    placeholder_ = true;
    pool_ = std::make_unique<httplib::ThreadPool>(threads_);
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    for (auto& l : loops_) work.emplace_back(l->get_executor());
    Accept();
    running_ = true;
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < loops_.size(); ++i) others.emplace_back([this, i] { loops_[i]->run(); });
    loops_[0]->run();
    for (auto& l : loops_) l->stop();
    for (auto& t : others) t.join();
    pool_->shutdown();  // requests being answered finish first
    DropPlaceholder();
    running_ = false;
    return true;
  }

  void Halt() {
    stopping_ = true;
    if (placeholder_) {
      DropPlaceholder();
    } else if (svr_sock_ != INVALID_SOCKET) {
      ::shutdown(svr_sock_, SHUT_RDWR);
    }
    for (auto& l : loops_) l->stop();
  }

 private:
  void DropPlaceholder() {
    if (!placeholder_.exchange(false)) return;
    platform::UniqueFd placeholder(svr_sock_.exchange(INVALID_SOCKET));  // closed here
  }

  struct Conn {
    Conn(Server& s, asio::io_context& loop) : server(s), loop(loop), sock(loop), timer(loop) {}
    ~Conn() { server.Leave(peer); }
    Server& server;
    asio::io_context& loop;
    asio::ip::tcp::socket sock;
    asio::steady_timer timer;
    std::string peer;
    std::string buf;              // read and not yet answered
    std::size_t served = 0;       // requests answered on this connection
    std::uint64_t waitId = 0;     // the timer wait that may still end the connection
  };
  using ConnPtr = std::shared_ptr<Conn>;

  void Accept() {
    asio::io_context& loop = *loops_[nextLoop_++ % loops_.size()];
    auto c = std::make_shared<Conn>(*this, loop);
    acceptor_->async_accept(c->sock, [this, c](const boost::system::error_code& ec) {
      if (ec == asio::error::operation_aborted || stopping_) return;
      if (!ec) asio::post(c->loop, [this, c] { Opened(c); });
      Accept();
    });
  }

  void Opened(const ConnPtr& c) {
    boost::system::error_code ec;
    c->sock.set_option(asio::ip::tcp::no_delay(true), ec);
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int port = 0;
    if (getpeername(c->sock.native_handle(), reinterpret_cast<sockaddr*>(&ss), &len) == 0)
      SocketAddress(ss, c->peer, port);
    if (!Enter(c->peer)) {
      c->peer.clear();  // not counted
      return;           // dropping the last reference closes it
    }
    c->sock.non_blocking(true, ec);
    WaitForRequest(c);
  }

  // On the connection's loop: the next request starts with what is buffered, if anything.
  void WaitForRequest(const ConnPtr& c) {
    if (stopping_) return;
    if (!c->buf.empty()) return ReadHead(c, Clock::now() + headTimeout_);
    Arm(c, Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_));
    c->sock.async_wait(asio::socket_base::wait_read, [this, c](const boost::system::error_code& ec) {
      if (ec || stopping_ || !Fill(c)) return End(c);
      ReadHead(c, Clock::now() + headTimeout_);
    });
  }

  // Ends the connection at `when` unless another wait is armed before.
  void Arm(const ConnPtr& c, Clock::time_point when) {
    std::uint64_t id = ++c->waitId;
    c->timer.expires_at(when);
    c->timer.async_wait([c, id](const boost::system::error_code& ec) {
      if (ec || c->waitId != id) return;
      boost::system::error_code ignored;
      c->sock.cancel(ignored);
      c->sock.shutdown(asio::socket_base::shutdown_both, ignored);
    });
  }
  void Disarm(const ConnPtr& c) {
    ++c->waitId;
    c->timer.cancel();
  }
  // The connection ends (and leaves its address's count) as soon as the last wait holding it
  // has been cancelled.
  void End(const ConnPtr& c) {
    Disarm(c);
    boost::system::error_code ignored;
    c->sock.shutdown(asio::socket_base::shutdown_both, ignored);
    c->sock.close(ignored);
  }

  // Reads what the socket has without waiting; false when the peer closed or failed.
  static bool Fill(const ConnPtr& c) {
    char chunk[16384];
    for (;;) {
      ssize_t n = ::recv(c->sock.native_handle(), chunk, sizeof chunk, 0);
      if (n > 0) {
        c->buf.append(chunk, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof chunk || c->buf.size() > kHeadMax + kLoopBodyMax)
          return true;
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }

  // How much of the buffer the next request needs on the loop: 0 while its head is incomplete;
  // else the head, plus a small declared body.
  static std::size_t Needed(const std::string& buf, bool& bad) {
    http::request_parser<http::empty_body> p;
    p.header_limit(kHeadMax);
    p.eager(false);
    p.body_limit((std::numeric_limits<std::uint64_t>::max)());
    boost::system::error_code ec;
    std::size_t used = p.put(asio::buffer(buf.data(), buf.size()), ec);
    bad = false;
    if (ec == http::error::need_more) return 0;
    if (ec || !p.is_header_done()) {
      // Beast is stricter than httplib (bare LF line ends, odd bytes): httplib gives such a
      // request its own answer once the head has ended.
      bad = true;
      auto end = buf.find("\r\n\r\n");
      if (end != std::string::npos) return end + 4;
      end = buf.find("\n\n");
      return end == std::string::npos ? 0 : end + 2;
    }
    if (p.chunked()) return used;
    auto len = p.content_length();
    if (len && *len > 0 && *len <= kLoopBodyMax) return used + static_cast<std::size_t>(*len);
    return used;
  }

  void ReadHead(const ConnPtr& c, Clock::time_point deadline) {
    bool bad = false;
    std::size_t need = Needed(c->buf, bad);
    if (need > 0 && c->buf.size() >= need) {
      Disarm(c);
      return Hand(c);
    }
    if (c->buf.size() > kHeadMax + kLoopBodyMax || (need == 0 && c->buf.size() > kHeadMax))
      return End(c);  // too long a head
    if (Clock::now() >= deadline) return End(c);
    Arm(c, deadline);
    c->sock.async_wait(asio::socket_base::wait_read,
                       [this, c, deadline](const boost::system::error_code& ec) {
                         if (ec || stopping_ || !Fill(c)) return End(c);
                         ReadHead(c, deadline);
                       });
  }

  // A complete request: to a worker, and back to the loop once it is answered. A browser or a
  // client under load often sends its next request right after the answer: when that one is
  // complete within a moment the worker answers it too, instead of a round trip through the
  // loop; an incomplete one goes back to the loop, so no slow head ever holds a worker.
  void Hand(const ConnPtr& c) {
    pool_->enqueue([this, c] {
      using us = std::chrono::microseconds;
      for (;;) {
        std::string head = std::move(c->buf);
        c->buf.clear();
        tlsForeignMethod = ForeignMethod(head);
        ConnStream strm(c->sock.native_handle(), std::move(head),
                        us(read_timeout_sec_ * 1000000 + read_timeout_usec_),
                        us(write_timeout_sec_ * 1000000 + write_timeout_usec_));
        bool closed = false;
        bool last = ++c->served >= keep_alive_max_count_ || stopping_;
        bool ok = process_request(strm, last, closed, nullptr);
        tlsForeignMethod.clear();
        if (!ok || closed || last) {
          asio::post(c->loop, [c] {
            boost::system::error_code ignored;
            c->sock.shutdown(asio::socket_base::shutdown_both, ignored);
          });
          return;
        }
        c->buf = strm.Leftover();
        if (!NextIsHere(c)) break;
      }
      asio::post(c->loop, [this, c] { WaitForRequest(c); });
    });
  }

  // Whether the next request is complete in the buffer, waiting a moment for it to arrive.
  bool NextIsHere(const ConnPtr& c) {
    bool bad = false;
    std::size_t need = 0;
    auto until = Clock::now() + std::chrono::microseconds(5000);
    for (;;) {
      need = Needed(c->buf, bad);
      if (need > 0 && c->buf.size() >= need) return true;
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
      if (left.count() <= 0 || stopping_) return false;
      pollfd p{c->sock.native_handle(), POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) return false;
      std::size_t before = c->buf.size();
      if (!Fill(c)) return false;  // the loop then finds the end of the connection itself
      if (c->buf.size() == before) return false;
    }
  }

  // When the request's method is one httplib does not know, answers it and names POST instead
  // on the request line, so that the engine can still answer it (and read a body it declares).
  static std::string ForeignMethod(std::string& head) {
    auto sp = head.find(' ');
    if (sp == std::string::npos || sp == 0 || sp > 24) return "";
    std::string method = head.substr(0, sp);
    if (KnownToHttplib(method) || !std::all_of(method.begin(), method.end(), MethodChar)) return "";
    head.replace(0, sp, "POST");
    return method;
  }

  bool Enter(const std::string& peer) {
    if (maxPerClient_ <= 0) return true;
    std::lock_guard<std::mutex> g(mu_);
    int& n = perClient_[peer];
    if (n >= maxPerClient_) return false;
    ++n;
    return true;
  }
  void Leave(const std::string& peer) {
    if (maxPerClient_ <= 0 || peer.empty()) return;
    std::lock_guard<std::mutex> g(mu_);
    auto it = perClient_.find(peer);
    if (it != perClient_.end() && --it->second <= 0) perClient_.erase(it);
  }

  std::chrono::milliseconds headTimeout_;
  int maxPerClient_;
  int threads_;
  // Connections still queued on a loop end with it and leave their address's count: the
  // count outlives the loops.
  std::mutex mu_;
  std::map<std::string, int> perClient_;
  std::vector<std::unique_ptr<asio::io_context>> loops_;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
  std::unique_ptr<httplib::ThreadPool> pool_;
  std::atomic<std::size_t> nextLoop_{0};
  std::atomic<bool> stopping_{false}, running_{false};
  std::atomic<bool> placeholder_{false};  // svr_sock_ holds the stand-in of Run

 public:
  bool Running() const { return running_; }
};

Mode ParseMode(const std::string& text) {
  if (text.empty() || text == "debug") return Mode::Debug;
  if (text == "release") return Mode::Release;
  if (text == "test") return Mode::Test;
  throw std::invalid_argument("运行模式 " + text + " 无效，可选值: debug、release、test");
}

namespace {

std::string StackTrace() {
  void* frames[48];
  int n = backtrace(frames, 48);
  char** names = backtrace_symbols(frames, n);
  std::ostringstream os;
  for (int i = 0; i < n; ++i) os << "  " << (names ? names[i] : "?") << "\n";
  free(names);
  return os.str();
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool Masked(const std::string& name, const std::string& tokenHeader) {
  return SameName(name, "Authorization") || SameName(name, "Cookie") ||
         (!tokenHeader.empty() && SameName(name, tokenHeader));
}

}  // namespace

Engine::Engine(EngineOptions opts)
    : opts_(std::move(opts)),
      // Workers answer requests whose heads are complete; handlers may wait on the database
      // or read a streaming upload, so there are many.
      server_(std::make_unique<Server>(opts_, opts_.threads > 0 ? opts_.threads : 256)) {
  // cpp-httplib's default also sets SO_REUSEPORT, which lets a second instance bind a port
  // that is already served; the address alone may be reused.
  server_->set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_->set_keep_alive_max_count(100000);
  server_->set_keep_alive_timeout(5);
  server_->set_payload_max_length(opts_.maxBody);
  // No reply is compressed while it is answered: cpp-httplib would otherwise compress every
  // text reply the client accepts compressed (brotli at its slowest setting takes seconds for
  // the main script or a long JSON list). The front end's pre-compressed ".gz" files are still
  // served, by their own names. The library decides from the request's Accept-Encoding alone,
  // so the header is taken off the request it owns before any handler sees it; the front end
  // reads the client's value under a name of its own to choose a ".gz" twin.
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    auto& headers = const_cast<httplib::Request&>(req).headers;
    std::string accepted = req.get_header_value("Accept-Encoding");
    headers.erase("Accept-Encoding");
    headers.erase(kClientAcceptEncoding);
    if (!accepted.empty()) headers.emplace(kClientAcceptEncoding, accepted);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  notFound_.push_back([](Context& c) {
    if (!c.Written()) c.Data(404, "text/plain", "404 page not found");
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  // Every method goes through our own router; httplib's regex table holds one catch-all each.
  // Bodies are read by the engine (ReadBodyAndDispatch), so that a request that declares none
  // has none, and the capped paths are counted as they arrive.
  auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& read) { ReadBodyAndDispatch(req, res, read); };
  server_->Get(".*", handler);
  server_->Post(".*", withBody);
  server_->Put(".*", withBody);
  server_->Delete(".*", withBody);
  server_->Patch(".*", withBody);
  server_->Options(".*", handler);
}

Engine::~Engine() { Stop(); }

void Engine::Use(Handler h) {
  if (routesAdded_) throw std::logic_error("engine-wide handlers must come before the routes");
  globals_.push_back(std::move(h));
}

Group Engine::NewGroup(const std::string& prefix) { return Group(*this, prefix, {}); }

void Engine::Seal() {
  Chain nf = globals_;
  for (auto& h : notFound_) nf.push_back(h);
  notFound_ = std::move(nf);
}

void Engine::AddRoute(const std::string& method, const std::string& path, Chain chain) {
  routesAdded_ = true;
  Chain full = globals_;
  for (auto& h : chain) full.push_back(std::move(h));
  router_.Add(method, path, std::move(full));
}

void Engine::LimitBody(const std::string& path, std::size_t maxBytes, Chain refuse) {
  routesAdded_ = true;
  auto chain = std::make_shared<Chain>(globals_);
  for (auto& h : refuse) chain->push_back(std::move(h));
  bodyLimits_[path] = BodyLimit{maxBytes, std::move(chain)};
}

void Engine::LimitUpload(const std::string& path, std::size_t maxBytes, Chain refuse) {
  routesAdded_ = true;
  auto chain = std::make_shared<Chain>(globals_);
  for (auto& h : refuse) chain->push_back(std::move(h));
  bodyLimits_[path] = BodyLimit{maxBytes, std::move(chain), true};
}

namespace {

// The spool files of one request; those still in the spool folder when it ends are removed.
struct Spool {
  SpooledFiles files;
  void Drop() {
    for (auto& [name, f] : files)
      if (!f.spoolPath.empty()) ::unlink(f.spoolPath.c_str());
    files.clear();
  }
  ~Spool() { Drop(); }
};

// A fresh spool file in `dir` (0600, created exclusively); holds nothing when none can be made.
platform::UniqueFd OpenSpoolFile(const std::string& dir, std::string* path) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
  std::string tmpl = base + "upload-XXXXXX";
  platform::UniqueFd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
  if (fd) *path = tmpl;
  return fd;
}

bool WriteAllTo(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

void Engine::ReadBodyAndDispatch(const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& read) {
  // Without Content-Length and without chunked coding a request has no body (RFC 9112 6.3).
  const bool chunked =
      req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
  if (!chunked && !req.has_header("Content-Length")) return Dispatch(req, res);

  const BodyLimit* limit = nullptr;
  if (req.method == "POST" && tlsForeignMethod.empty()) {
    auto it = bodyLimits_.find(req.path);
    if (it != bodyLimits_.end()) limit = &it->second;
  }
  const bool filesOnly = limit && limit->filesOnly;
  constexpr std::size_t kNoCap = static_cast<std::size_t>(-1);
  const std::size_t maxBytes = limit && !filesOnly ? limit->maxBytes : kNoCap;
  const std::size_t maxFile = filesOnly ? limit->maxBytes : kNoCap;
  httplib::Request r = req;
  bool tooLarge = false;
  if (limit && !filesOnly && req.has_header("Content-Length")) {
    const std::string declared = req.get_header_value("Content-Length");
    tooLarge = declared.size() > 18 || std::strtoull(declared.c_str(), nullptr, 10) > maxBytes;
  }
  std::size_t seen = 0;
  // A method no route has gets the 404 whatever its body says: the body is read and dropped.
  const bool drop = !tlsForeignMethod.empty();
  // Counts every byte; keeps them only while the total stays within the cap.
  auto keep = [&](std::string& into, const char* data, std::size_t n) {
    seen += n;
    if (seen > maxBytes) tooLarge = true;
    if (!tooLarge && !drop) into.append(data, n);
    return true;
  };
  bool complete;
  Spool spool;
  if (req.is_multipart_form_data()) {
    auto part = r.files.end();
    UploadedFile* file = nullptr;  // the file part being spooled
    platform::UniqueFd fd;  // the spool file of `file`
    bool spoolFailed = false;
    auto endFile = [&] {
      if (fd.Close() != 0) spoolFailed = true;
      file = nullptr;
    };
    complete = read(
        [&](const httplib::MultipartFormData& header) {
          endFile();
          part = r.files.end();
          if (tooLarge) return true;  // refused already: the rest is read and dropped
          // A body under LimitBody stays in memory: its cap bounds the whole of it.
          if (header.filename.empty() || opts_.spoolDir.empty() || drop || maxBytes != kNoCap) {
            part = r.files.emplace(header.name, header);
            return true;
          }
          auto it = spool.files.emplace(header.name, UploadedFile{});
          file = &it->second;
          file->name = header.name;
          file->filename = header.filename;
          file->content_type = header.content_type;
          fd = OpenSpoolFile(opts_.spoolDir, &file->spoolPath);
          if (!fd) spoolFailed = true;
          return !spoolFailed;
        },
        [&](const char* data, std::size_t n) {
          if (file) {
            file->size += static_cast<std::int64_t>(n);
            if (static_cast<std::size_t>(file->size) > maxFile) {
              // Over the cap: nothing of it is kept; the rest of the body is read and dropped.
              tooLarge = true;
              fd.Reset();
              ::unlink(file->spoolPath.c_str());
              file->spoolPath.clear();
              file = nullptr;
              return true;
            }
            if (!WriteAllTo(fd.Get(), data, n)) spoolFailed = true;
            return !spoolFailed;
          }
          if (part == r.files.end()) return true;
          if (filesOnly && !part->second.filename.empty()) {
            // A file kept in memory (no spool folder) is capped alike.
            if (part->second.content.size() + n > maxFile) tooLarge = true;
            if (tooLarge) return true;
          }
          return keep(part->second.content, data, n);
        });
    endFile();
    if (spoolFailed) {
      res.status = 500;
      return;
    }
  } else {
    complete = read([&](const char* data, std::size_t n) { return keep(r.body, data, n); });
  }
  if (limit && tooLarge) {
    r.body.clear();
    r.files.clear();
    spool.Drop();  // nothing of a refused upload is kept
    res.status = -1;
    return Run(limit->refuse.get(), {}, r, res);
  }
  if (!complete) {
    // httplib's own answer to a body that could not be read (413 when over its maximum).
    if (res.status == -1) res.status = 400;
    return;
  }
  // As httplib does for the bodies it reads itself.
  if (r.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
    httplib::detail::parse_query_text(r.body, r.params);
  DispatchWith(r, res, &spool.files);
}

void Engine::Dispatch(const httplib::Request& req, httplib::Response& res) {
  DispatchWith(req, res, nullptr);
}

void Engine::DispatchWith(const httplib::Request& req, httplib::Response& res,
                          const SpooledFiles* spooled) {
  std::vector<std::pair<std::string_view, std::string>> params;
  const std::string& method = tlsForeignMethod.empty() ? req.method : tlsForeignMethod;
  // The library hands over the path already decoded, so an encoded slash inside a parameter
  // ("unlock/a%2Fb") would split it; such a request is matched on its request line instead.
  std::string_view raw = req.target;
  raw = raw.substr(0, raw.find('?'));
  bool encodedSlash = !raw.empty() && raw[0] == '/' &&
                      (raw.find("%2F") != std::string_view::npos || raw.find("%2f") != std::string_view::npos);
  const Route* route = encodedSlash ? router_.MatchEncoded(method, raw, params)
                                    : router_.Match(method, req.path, params);
  std::call_once(sealed_, [this] { Seal(); });
  Run(route ? &route->chain : &notFound_, std::move(params), req, res, spooled);
}

void Engine::Run(const Chain* chain, std::vector<std::pair<std::string_view, std::string>> params,
                 const httplib::Request& req, httplib::Response& res,
                 const SpooledFiles* spooled) {
  Context c(req, res);
  c.SetSpooledFiles(spooled);
  c.SetRoute(chain, std::move(params));
  try {
    c.Run();
  } catch (...) {
    std::string what = "unknown failure";
    try {
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::ostringstream os;
    std::time_t now = std::time(nullptr);
    char when[32];
    std::tm local{};
    localtime_r(&now, &local);  // crashes may be reported by several threads at once
    std::strftime(when, sizeof when, "%Y/%m/%d - %H:%M:%S", &local);
    os << "[Recovery] " << when << " panic recovered:\n" << what << "\n";
    if (opts_.mode == Mode::Debug) {
      os << req.method << " " << req.path << "\n";
      for (const auto& [k, v] : req.headers) os << k << ": " << (Masked(k, opts_.tokenHeader) ? "*" : v) << "\n";
    }
    os << StackTrace();
    std::cerr << os.str() << std::flush;
    res.status = 500;
    res.body.clear();
    res.headers.erase("Content-Type");
  }
}

bool Engine::Bind(const std::string& host, int port) {
  std::call_once(sealed_, [this] { Seal(); });
  return server_->BindDeep(host, port);
}

int Engine::BindAnyPort(const std::string& host) {
  std::call_once(sealed_, [this] { Seal(); });
  return server_->BindAnyDeep(host);
}

bool Engine::Serve() { return server_->Run(); }

void Engine::Stop() {
  if (server_) server_->Halt();
}

}  // namespace kv::web
