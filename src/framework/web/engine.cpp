#include "framework/web/engine.h"
#include "framework/web/static_files.h"

#include <arpa/inet.h>
#include <execinfo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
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

// One connection, buffered. While a request's head is being read, every wait is bounded by the
// head's deadline as well as by the per-read timeout, so a client that trickles its headers
// cannot hold the worker longer than the deadline.
class ConnStream final : public httplib::Stream {
 public:
  ConnStream(int sock, std::chrono::microseconds readLimit, std::chrono::microseconds writeLimit)
      : sock_(sock), readLimit_(readLimit), writeLimit_(writeLimit) {}

  bool is_readable() const override { return pos_ < len_ || WaitRead(); }
  bool is_writable() const override { return Wait(POLLOUT, writeLimit_); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ >= len_) {
      if (!WaitRead()) return -1;
      if (size >= sizeof buf_ && !inHead_) return Recv(ptr, size);
      ssize_t n = Recv(buf_, sizeof buf_);
      if (n <= 0) return n;
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, len_ - pos_);
    std::memcpy(ptr, buf_ + pos_, n);
    pos_ += n;
    if (inHead_) Track(ptr, n);
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      if (!Wait(POLLOUT, writeLimit_)) return done ? static_cast<ssize_t>(done) : -1;
      ssize_t n = ::send(sock_, ptr + done, size - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return done ? static_cast<ssize_t>(done) : -1;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
      SocketAddress(ss, ip, port);
    }
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
      SocketAddress(ss, ip, port);
    }
  }
  socket_t socket() const override { return sock_; }

  // Waits for the next request (data, or the peer closing) up to `idle`, in short slices so
  // that a stopping server is noticed.
  bool WaitForRequest(std::chrono::microseconds idle, const std::atomic<socket_t>& listening) {
    if (pos_ < len_) return true;
    auto until = Clock::now() + idle;
    while (listening != INVALID_SOCKET) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
      if (left <= std::chrono::microseconds(0)) return false;
      if (Wait(POLLIN, std::min<std::chrono::microseconds>(left, std::chrono::milliseconds(100))))
        return true;
    }
    return false;
  }

  bool HeadExpired() const { return expired_; }

  // Starts reading a request's head, which must be complete by `deadline`. Answers the method
  // when it is one httplib does not know: the request line then names POST instead, so that
  // the engine can still answer it (and read a body it declares).
  std::string BeginHead(Clock::time_point deadline) {
    inHead_ = true;
    deadline_ = deadline;
    window_ = 0;
    // Enough of the request line to see the whole method.
    constexpr std::size_t kMethodMax = 24;
    auto space = [&] {
      return std::find(buf_ + pos_, buf_ + len_, ' ') != buf_ + len_;
    };
    while (!space() && len_ - pos_ < kMethodMax) {
      if (pos_ > 0) {
        std::memmove(buf_, buf_ + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
      }
      if (!WaitRead()) return "";
      ssize_t n = Recv(buf_ + len_, sizeof buf_ - len_);
      if (n <= 0) return "";
      len_ += static_cast<std::size_t>(n);
    }
    char* sp = std::find(buf_ + pos_, buf_ + len_, ' ');
    if (sp == buf_ + len_) return "";
    std::string method(buf_ + pos_, sp);
    if (method.empty() || KnownToHttplib(method) ||
        !std::all_of(method.begin(), method.end(), MethodChar))
      return "";
    // Replace the method by "POST" in the buffer (the method is at least one byte long and
    // "POST" four: shift the rest as needed).
    std::size_t rest = len_ - (static_cast<std::size_t>(sp - buf_));
    std::size_t start = pos_;
    if (start + 4 + rest > sizeof buf_) return "";
    std::memmove(buf_ + start + 4, sp, rest);
    std::memcpy(buf_ + start, "POST", 4);
    len_ = start + 4 + rest;
    return method;
  }

 private:
  // The head is complete at its empty line.
  void Track(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n && inHead_; ++i) {
      window_ = (window_ << 8) | static_cast<unsigned char>(p[i]);
      if ((window_ & 0xFFFFFF) == 0x0A0D0A || (window_ & 0xFFFF) == 0x0A0A) inHead_ = false;
    }
  }

  bool WaitRead() const {
    auto limit = ReadWait();
    if (expired_) return false;
    if (Wait(POLLIN, limit)) return true;
    if (inHead_ && Clock::now() >= deadline_) expired_ = true;
    return false;
  }

  std::chrono::microseconds ReadWait() const {
    if (!inHead_) return readLimit_;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
    if (left <= std::chrono::microseconds(0)) {
      expired_ = true;
      return std::chrono::microseconds(0);
    }
    return std::min(readLimit_, left);
  }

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

  ssize_t Recv(char* into, std::size_t n) {
    for (;;) {
      ssize_t r = ::recv(sock_, into, n, 0);
      if (r < 0 && errno == EINTR) continue;
      return r < 0 ? -1 : r;
    }
  }

  int sock_;
  std::chrono::microseconds readLimit_, writeLimit_;
  char buf_[4096];
  std::size_t pos_ = 0, len_ = 0;
  bool inHead_ = false;
  mutable bool expired_ = false;  // a head outlived its deadline: the connection ends
  Clock::time_point deadline_{};
  std::uint32_t window_ = 0;
};

}  // namespace

class Engine::Server : public httplib::Server {
 public:
  explicit Server(const EngineOptions& o)
      : headTimeout_(o.headTimeout), maxPerClient_(o.maxConnsPerClient) {}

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

 private:
  // httplib's keep-alive loop, over a stream that bounds the head of each request and with a
  // cap on the connections of one client address.
  bool process_and_close_socket(socket_t sock) override {
    using us = std::chrono::microseconds;
    ConnStream strm(sock, us(read_timeout_sec_ * 1000000 + read_timeout_usec_),
                    us(write_timeout_sec_ * 1000000 + write_timeout_usec_));
    std::string peer;
    int port = 0;
    strm.get_remote_ip_and_port(peer, port);
    bool ret = false;
    if (Enter(peer)) {
      std::size_t count = keep_alive_max_count_;
      while (svr_sock_ != INVALID_SOCKET && count > 0 &&
             strm.WaitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_)) {
        tlsForeignMethod = strm.BeginHead(Clock::now() + headTimeout_);
        bool closeConnection = count == 1;
        bool closed = false;
        ret = process_request(strm, closeConnection, closed, nullptr);
        tlsForeignMethod.clear();
        if (!ret || closed || strm.HeadExpired()) break;
        --count;
      }
      Leave(peer);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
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
    if (maxPerClient_ <= 0) return;
    std::lock_guard<std::mutex> g(mu_);
    auto it = perClient_.find(peer);
    if (it != perClient_.end() && --it->second <= 0) perClient_.erase(it);
  }

  std::chrono::milliseconds headTimeout_;
  int maxPerClient_;
  std::mutex mu_;
  std::map<std::string, int> perClient_;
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
    : opts_(std::move(opts)), server_(std::make_unique<Server>(opts_)) {
  int threads = opts_.threads > 0 ? opts_.threads : 256;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_->set_tcp_nodelay(true);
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
  const std::size_t maxBytes = limit ? limit->maxBytes : static_cast<std::size_t>(-1);
  httplib::Request r = req;
  bool tooLarge = false;
  if (limit && req.has_header("Content-Length")) {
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
  if (req.is_multipart_form_data()) {
    auto part = r.files.end();
    complete = read(
        [&](const httplib::MultipartFormData& header) {
          part = r.files.emplace(header.name, header);
          return true;
        },
        [&](const char* data, std::size_t n) {
          return part == r.files.end() || keep(part->second.content, data, n);
        });
  } else {
    complete = read([&](const char* data, std::size_t n) { return keep(r.body, data, n); });
  }
  if (limit && tooLarge) {
    r.body.clear();
    r.files.clear();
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
  Dispatch(r, res);
}

void Engine::Dispatch(const httplib::Request& req, httplib::Response& res) {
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
  Run(route ? &route->chain : &notFound_, std::move(params), req, res);
}

void Engine::Run(const Chain* chain, std::vector<std::pair<std::string_view, std::string>> params,
                 const httplib::Request& req, httplib::Response& res) {
  Context c(req, res);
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

bool Engine::Serve() { return server_->listen_after_bind(); }

void Engine::Stop() {
  if (server_ && server_->is_running()) server_->stop();
}

}  // namespace kv::web
