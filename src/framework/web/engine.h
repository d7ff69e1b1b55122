#pragma once
// The HTTP engine: connections wait on event loops until a request's head has arrived, then
// cpp-httplib answers it on a worker; engine-wide handlers that run for every request (recovery, cross-origin headers, the front end), the
// routes, and the engine's own 404 "404 page not found".

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/web/router.h"

namespace kv::web {

enum class Mode { Debug, Release, Test };

// "debug", "release", "test", or "" (debug); anything else throws std::invalid_argument naming
// the value and the three modes.
Mode ParseMode(const std::string& text);

struct EngineOptions {
  Mode mode = Mode::Debug;
  std::string tokenHeader;  // masked with Authorization and Cookie in crash reports
  int threads = 0;          // workers answering requests at once; 0: 256
  std::size_t maxBody = 256u << 20;
  // A request's line and headers must have arrived within this time from its first byte,
  // however slowly they trickle in; otherwise the connection is closed.
  std::chrono::milliseconds headTimeout{10000};
  // Connections one client address may hold at once; more are closed on arrival. 0: no cap.
  int maxConnsPerClient = 0;
  // Folder the file parts of multipart forms are written to while they arrive (created 0700
  // when missing); "" keeps them in memory. Whatever a handler did not move away is removed
  // when its request ends.
  std::string spoolDir;
};

class Engine {
 public:
  explicit Engine(EngineOptions opts);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Engine-wide handlers; all of them must be installed before the first route.
  void Use(Handler h);
  Group NewGroup(const std::string& prefix);
  void AddRoute(const std::string& method, const std::string& path, Chain chain);
  // POST bodies of this exact path are read by the engine itself, before any handler runs, and
  // kept only up to maxBytes. A longer one (by its Content-Length, or counted as a chunked body
  // arrives) is never kept: it is read to its end and dropped, so the connection stays usable,
  // and `refuse` answers behind the engine-wide handlers instead of the route.
  void LimitBody(const std::string& path, std::size_t maxBytes, Chain refuse);
  // The same for the uploaded files of a multipart POST of this exact path: a file part longer
  // than maxBytes is dropped as it arrives (its spool file removed), the rest of the body read
  // to its end, and `refuse` answers instead of the route.
  void LimitUpload(const std::string& path, std::size_t maxBytes, Chain refuse);
  const Router& Routes() const { return router_; }

  // Answers one request as the server would (also the entry point of in-process tests).
  void Dispatch(const httplib::Request& req, httplib::Response& res);

  // Binds with a deep listen backlog; false when the port cannot be opened.
  bool Bind(const std::string& host, int port);
  int BindAnyPort(const std::string& host);
  // Serves until Stop(); false when serving fails.
  bool Serve();
  void Stop();

  Mode mode() const { return opts_.mode; }

 private:
  class Server;
  struct BodyLimit {
    std::size_t maxBytes;
    std::shared_ptr<Chain> refuse;
    bool filesOnly = false;  // counts the bytes of file parts only (LimitUpload)
  };
  void Seal();
  void ReadBodyAndDispatch(const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& read);
  void Run(const Chain* chain, std::vector<std::pair<std::string_view, std::string>> params,
           const httplib::Request& req, httplib::Response& res,
           const SpooledFiles* spooled = nullptr);
  void DispatchWith(const httplib::Request& req, httplib::Response& res,
                    const SpooledFiles* spooled);
  EngineOptions opts_;
  std::once_flag sealed_;
  std::unique_ptr<Server> server_;
  Chain globals_;
  Chain notFound_;
  Router router_;
  bool routesAdded_ = false;
  std::map<std::string, BodyLimit> bodyLimits_;  // POST path -> its cap
};

}  // namespace kv::web
