/*
 * Keeps one tree of path segments per HTTP method and finds the route for a request by walking it.
 * Registration splits a path at its slashes and hangs the route on the node it ends at, throwing
 * on paths that clash. Both lookups cut the request path the same way and share one walk; they
 * differ in whether segments are percent-decoded first. Groups sit in front of this: they join
 * their prefix and middlewares to what they are given and pass the result to the engine.
 */
#include "framework/web/router.h"

#include <stdexcept>

#include "framework/web/engine.h"

namespace kv::web {

// One position in a tree. The Route pointers are borrowed from the objects handed to routes_, and
// the names must stay in place because matches return views of them.
struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> fixed;
  std::unique_ptr<Node> param;
  std::string paramName;
  std::string catchAllName;
  const Route* catchAll = nullptr;
  const Route* route = nullptr;
};

namespace {

// Empty segments are kept: "/" gives one empty part and "/a/" gives "a" and "", so a trailing
// slash makes a different path. No leading slash gives no parts at all.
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

// %XX escapes decoded; a malformed escape stays as it is written.
std::string PercentDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the string: "%41" becomes "A", while "%4" at the end is copied
    // unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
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
      // A catch-all takes the whole remainder, so segments after it could never be reached.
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
      // A node has a single parameter child, shared by the routes passing through it, so "/u/:id"
      // and "/u/:name/x" cannot coexist under one method.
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
  auto parts = Split(path);
  // The rest of the path from segment i on, with its leading slash.
  auto restFrom = [&](std::size_t i) {
    // The parts are views into path, so pointer distance gives the segment's offset; one less
    // includes its slash. For "/s/css/a" and i = 1 that is 3 - 1 = 2, giving "/css/a".
    std::size_t offset = static_cast<std::size_t>(parts[i].data() - path.data()) - 1;
    return std::string(path.substr(offset));
  };
  return MatchParts(method, parts, restFrom, params);
}

const Route* Router::MatchEncoded(const std::string& method, std::string_view rawPath,
                                  std::vector<std::pair<std::string_view, std::string>>& params) const {
  std::vector<std::string> decoded;
  // Splitting comes before decoding, so an escaped slash stays inside its segment: "/a%2Fb" is the
  // single part "a/b".
  for (std::string_view raw : Split(rawPath)) decoded.push_back(PercentDecode(raw));
  // These views point into decoded, which must not change from here on.
  std::vector<std::string_view> parts(decoded.begin(), decoded.end());
  auto restFrom = [&](std::size_t i) {
    std::string rest;
    for (std::size_t j = i; j < decoded.size(); ++j) rest += "/" + decoded[j];
    return rest;
  };
  return MatchParts(method, parts, restFrom, params);
}

const Route* Router::MatchParts(const std::string& method, const std::vector<std::string_view>& parts,
                                const std::function<std::string(std::size_t)>& restFrom,
                                std::vector<std::pair<std::string_view, std::string>>& params) const {
  auto it = roots_.find(method);
  if (it == roots_.end()) return nullptr;
  if (parts.empty()) return nullptr;
  // Depth-first: fixed segment, then parameter, then catch-all at each level.
  struct Walker {
    const std::vector<std::string_view>& parts;
    const std::function<std::string(std::size_t)>& restFrom;
    std::vector<std::pair<std::string_view, std::string>>& params;
    const Route* Walk(const Node* n, std::size_t i) {
      if (i == parts.size()) {
        if (n->route) return n->route;
        return nullptr;
      }
      auto f = n->fixed.find(parts[i]);
      if (f != n->fixed.end()) {
        // A fixed match that leads nowhere falls through to the other kinds. With "/a/b" and
        // "/:x/c", the path "/a/c" fails below "a" and then matches with x = "a".
        if (const Route* r = Walk(f->second.get(), i + 1)) return r;
      }
      // A parameter never takes an empty segment, so "/u/" does not match "/u/:id".
      if (n->param && !parts[i].empty()) {
        params.emplace_back(n->paramName, std::string(parts[i]));
        if (const Route* r = Walk(n->param.get(), i + 1)) return r;
        // Undoes the failed branch's entry, so a later match does not carry a stale parameter.
        params.pop_back();
      }
      if (n->catchAll) {
        params.emplace_back(n->catchAllName, restFrom(i));
        return n->catchAll;
      }
      return nullptr;
    }
  } w{parts, restFrom, params};
  return w.Walk(it->second.get(), 0);
}

Group::Group(Engine& engine, std::string prefix, Chain middlewares)
    : engine_(engine), prefix_(std::move(prefix)), middlewares_(std::move(middlewares)) {}

Group Group::Sub(const std::string& prefix) const {
  // Plain concatenation; no slash is added between the two prefixes.
  return Group(engine_, prefix_ + prefix, middlewares_);
}

void Group::Add(const std::string& method, const std::string& path, Chain handlers) {
  // Works on a copy, with the middlewares ahead of the handlers, so the group can register further
  // routes.
  Chain chain = middlewares_;
  for (auto& h : handlers) chain.push_back(std::move(h));
  engine_.AddRoute(method, prefix_ + path, std::move(chain));
}

void Group::LimitBody(const std::string& path, std::size_t maxBytes, Chain refuse) {
  // The refusal gets the group's middlewares in front too, just as the routes added through this
  // group do.
  Chain chain = middlewares_;
  for (auto& h : refuse) chain.push_back(std::move(h));
  engine_.LimitBody(prefix_ + path, maxBytes, std::move(chain));
}

void Group::LimitUpload(const std::string& path, std::size_t maxBytes, Chain refuse) {
  Chain chain = middlewares_;
  for (auto& h : refuse) chain.push_back(std::move(h));
  engine_.LimitUpload(prefix_ + path, maxBytes, std::move(chain));
}

}  // namespace kv::web
