#pragma once
// Routes by method and path. Segments are fixed words, parameters ":name" (exactly one
// non-empty segment) or a final catch-all "*name". A fixed segment wins over a parameter at the
// same place; a trailing slash is significant and never redirected.
//
//   web::Group api = engine.Group("/api");
//   api.Use(middleware::Cors);
//   api.GET("/captchaImage", {&AuthController::CaptchaImage});
//   api.Use(middleware::AuthMiddleware);
//   api.DELETE("/system/user/:userIds", {middleware::HasPerm("system:user:remove"), ...});
//
// A route's chain is the engine-wide handlers, then the middlewares its group holds when it is
// registered, then its own handlers.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/web/context.h"

namespace kv::web {

struct Route {
  std::string method, path;
  Chain chain;
};

class Router {
 public:
  Router();
  ~Router();
  // Throws std::invalid_argument for a duplicate method and path or a malformed pattern.
  void Add(const std::string& method, const std::string& path, Chain chain);
  // The route for a request path, with its parameters; null when none matches.
  const Route* Match(const std::string& method, std::string_view path,
                     std::vector<std::pair<std::string_view, std::string>>& params) const;
  // The same for a path as it came on the request line (still percent-encoded): split at its
  // own slashes first, then each segment decoded, so "/unlock/a%2Fb" gives the parameter "a/b".
  const Route* MatchEncoded(const std::string& method, std::string_view rawPath,
                            std::vector<std::pair<std::string_view, std::string>>& params) const;
  const std::vector<std::unique_ptr<Route>>& Routes() const { return routes_; }

 private:
  struct Node;
  const Route* MatchParts(const std::string& method, const std::vector<std::string_view>& parts,
                          const std::function<std::string(std::size_t)>& restFrom,
                          std::vector<std::pair<std::string_view, std::string>>& params) const;
  std::map<std::string, std::unique_ptr<Node>> roots_;
  std::vector<std::unique_ptr<Route>> routes_;
};

class Engine;

class Group {
 public:
  Group(Engine& engine, std::string prefix, Chain middlewares);

  // Later routes of this group run the middleware; earlier ones do not.
  void Use(Handler h) { middlewares_.push_back(std::move(h)); }
  Group Sub(const std::string& prefix) const;

  void GET(const std::string& path, Chain handlers) { Add("GET", path, std::move(handlers)); }
  void POST(const std::string& path, Chain handlers) { Add("POST", path, std::move(handlers)); }
  void PUT(const std::string& path, Chain handlers) { Add("PUT", path, std::move(handlers)); }
  void DELETE(const std::string& path, Chain handlers) { Add("DELETE", path, std::move(handlers)); }
  void Add(const std::string& method, const std::string& path, Chain handlers);
  // Caps the POST body of one path of the group while it is read (Engine::LimitBody); `refuse`
  // answers an oversized one behind the group's middlewares.
  void LimitBody(const std::string& path, std::size_t maxBytes, Chain refuse);
  // Caps the uploaded files of one POST path of the group (Engine::LimitUpload), `refuse` as
  // for LimitBody.
  void LimitUpload(const std::string& path, std::size_t maxBytes, Chain refuse);

  const std::string& Prefix() const { return prefix_; }

 private:
  Engine& engine_;
  std::string prefix_;
  Chain middlewares_;
};

}  // namespace kv::web
