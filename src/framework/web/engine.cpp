#include "framework/web/engine.h"

#include <execinfo.h>
#include <sys/socket.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>


namespace kv::web {

class Engine::Server : public httplib::Server {
 public:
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

// A path as a regular expression that matches exactly that path.
std::string RegexText(const std::string& path) {
  std::string out;
  for (char ch : path) {
    if (std::strchr(".^$|()[]{}*+?\\", ch)) out += '\\';
    out += ch;
  }
  return out;
}

bool Masked(const std::string& name, const std::string& tokenHeader) {
  return SameName(name, "Authorization") || SameName(name, "Cookie") ||
         (!tokenHeader.empty() && SameName(name, tokenHeader));
}

}  // namespace

Engine::Engine(EngineOptions opts) : opts_(std::move(opts)), server_(std::make_unique<Server>()) {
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
  // so the header is taken off the request it owns before any handler sees it.
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  notFound_.push_back([](Context& c) {
    if (!c.Written()) c.Data(404, "text/plain", "404 page not found");
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  // Every method goes through our own router; httplib's regex table holds one catch-all each.
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  server_->Patch(".*", handler);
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
  server_->Post(RegexText(path), [this, chain, maxBytes](const httplib::Request& req,
                                                          httplib::Response& res,
                                                          const httplib::ContentReader& read) {
    httplib::Request r = req;
    bool tooLarge = false;
    if (req.has_header("Content-Length")) {
      const std::string declared = req.get_header_value("Content-Length");
      tooLarge = declared.size() > 18 || std::strtoull(declared.c_str(), nullptr, 10) > maxBytes;
    }
    std::size_t seen = 0;
    // Counts every byte; keeps them only while the total stays within the cap.
    auto keep = [&](std::string& into, const char* data, std::size_t n) {
      seen += n;
      if (seen > maxBytes) tooLarge = true;
      if (!tooLarge) into.append(data, n);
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
    if (tooLarge) {
      r.body.clear();
      r.files.clear();
      res.status = -1;
      return Run(chain.get(), {}, r, res);
    }
    if (!complete) {
      // httplib's own answer to a body that could not be read.
      res.status = 400;
      return;
    }
    // As httplib does for the bodies it reads itself.
    if (r.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      httplib::detail::parse_query_text(r.body, r.params);
    Dispatch(r, res);
  });
}

void Engine::Dispatch(const httplib::Request& req, httplib::Response& res) {
  std::vector<std::pair<std::string_view, std::string>> params;
  std::string method = req.method == "HEAD" ? "GET" : req.method;
  const Route* route = router_.Match(method, req.path, params);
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
