#include "framework/web/router.h"

#include <stdexcept>

#include "framework/web/engine.h"

namespace kv::web {

struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> fixed;
  std::unique_ptr<Node> param;
  std::string paramName;
  std::string catchAllName;
  const Route* catchAll = nullptr;
  const Route* route = nullptr;
};

namespace {

std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty() || path[0] != '/') return parts;
  std::size_t start = 1;
  for (;;) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      break;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

Router::Router() = default;
Router::~Router() = default;

void Router::Add(const std::string& method, const std::string& path, Chain chain) {
  if (path.empty() || path[0] != '/') throw std::invalid_argument("path must begin with '/': " + path);
  auto& root = roots_[method];
  if (!root) root = std::make_unique<Node>();
  auto route = std::make_unique<Route>(Route{method, path, std::move(chain)});
  Node* n = root.get();
  auto parts = Split(path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    if (!p.empty() && p[0] == '*') {
      if (i + 1 != parts.size()) throw std::invalid_argument("catch-all must end the path: " + path);
      if (n->catchAll) throw std::invalid_argument("duplicate route " + method + " " + path);
      n->catchAllName = std::string(p.substr(1));
      n->catchAll = route.get();
      routes_.push_back(std::move(route));
      return;
    }
    if (!p.empty() && p[0] == ':') {
      std::string name(p.substr(1));
      if (name.empty()) throw std::invalid_argument("empty parameter name: " + path);
      if (!n->param) {
        n->param = std::make_unique<Node>();
        n->paramName = name;
      } else if (n->paramName != name) {
        throw std::invalid_argument("parameter :" + name + " conflicts with :" + n->paramName +
                                    " in " + path);
      }
      n = n->param.get();
      continue;
    }
    auto& child = n->fixed[std::string(p)];
    if (!child) child = std::make_unique<Node>();
    n = child.get();
  }
  if (n->route) throw std::invalid_argument("duplicate route " + method + " " + path);
  n->route = route.get();
  routes_.push_back(std::move(route));
}

const Route* Router::Match(const std::string& method, std::string_view path,
                           std::vector<std::pair<std::string_view, std::string>>& params) const {
  auto it = roots_.find(method);
  if (it == roots_.end()) return nullptr;
  auto parts = Split(path);
  if (parts.empty()) return nullptr;
  // Depth-first: fixed segment, then parameter, then catch-all at each level.
  struct Walker {
    const std::vector<std::string_view>& parts;
    std::string_view path;
    std::vector<std::pair<std::string_view, std::string>>& params;
    const Route* Walk(const Node* n, std::size_t i) {
      if (i == parts.size()) {
        if (n->route) return n->route;
        return nullptr;
      }
      auto f = n->fixed.find(parts[i]);
      if (f != n->fixed.end()) {
        if (const Route* r = Walk(f->second.get(), i + 1)) return r;
      }
      if (n->param && !parts[i].empty()) {
        params.emplace_back(n->paramName, std::string(parts[i]));
        if (const Route* r = Walk(n->param.get(), i + 1)) return r;
        params.pop_back();
      }
      if (n->catchAll) {
        // The rest of the path from this segment on, with its leading slash.
        std::size_t offset = static_cast<std::size_t>(parts[i].data() - path.data()) - 1;
        params.emplace_back(n->catchAllName, std::string(path.substr(offset)));
        return n->catchAll;
      }
      return nullptr;
    }
  } w{parts, path, params};
  return w.Walk(it->second.get(), 0);
}

Group::Group(Engine& engine, std::string prefix, Chain middlewares)
    : engine_(engine), prefix_(std::move(prefix)), middlewares_(std::move(middlewares)) {}

Group Group::Sub(const std::string& prefix) const {
  return Group(engine_, prefix_ + prefix, middlewares_);
}

void Group::Add(const std::string& method, const std::string& path, Chain handlers) {
  Chain chain = middlewares_;
  for (auto& h : handlers) chain.push_back(std::move(h));
  engine_.AddRoute(method, prefix_ + path, std::move(chain));
}

void Group::LimitBody(const std::string& path, std::size_t maxBytes, Chain refuse) {
  Chain chain = middlewares_;
  for (auto& h : refuse) chain.push_back(std::move(h));
  engine_.LimitBody(prefix_ + path, maxBytes, std::move(chain));
}

}  // namespace kv::web
