#pragma once
// The permission strings of every guarded route of the /api table, in one place: the list
// routes (and menu changes) that the table guards with their permission, and the action
// permissions of the routes that change or export data. The installation's menu rows must carry
// every string here (a test checks the seed against this table).
//
// A family registers a guarded route through the table, so that its strings live only here:
//
//   router::Guarded(api, "POST", "/system/role", &RoleController::Create);
//
// Exports that answer the import template let a template request (`isTemplate` true) pass
// without their permission; their handlers must bind with `c.Bind<...>()` (by content type),
// which reads `isTemplate` exactly where AsksForTemplate reads it.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/web/context.h"
#include "framework/web/router.h"

namespace kv::router {

enum class GuardKind {
  List,            // the route table's own permission (lists, menu changes)
  Action,          // an action permission
  TemplateExport,  // an action permission that a template request does not need
};

// The strings that pass besides an entry's own: none (""), one ("b") or several ({"b", "c"}).
class Alternatives {
 public:
  static constexpr std::size_t kMax = 3;
  constexpr Alternatives() = default;
  constexpr Alternatives(const char* one) {  // NOLINT: an entry's one alternative
    if (one && *one) items_[count_++] = one;
  }
  constexpr Alternatives(std::string_view one) {  // NOLINT: an entry's one alternative
    if (!one.empty()) items_[count_++] = one;
  }
  constexpr Alternatives(std::initializer_list<std::string_view> several) {
    for (std::string_view s : several) {
      if (count_ == kMax) throw std::logic_error("too many alternative permissions");
      if (!s.empty()) items_[count_++] = s;
    }
  }
  constexpr const std::string_view* begin() const { return items_.data(); }
  constexpr const std::string_view* end() const { return items_.data() + count_; }
  constexpr bool empty() const { return count_ == 0; }
  constexpr std::size_t size() const { return count_; }

 private:
  std::array<std::string_view, kMax> items_{};
  std::size_t count_ = 0;
};

struct RoutePermission {
  std::string_view method;
  std::string_view path;  // relative to /api
  std::string_view perm;
  Alternatives alternative;  // further strings that pass as well
  GuardKind kind;

  // The entry's string followed by its alternatives.
  std::vector<std::string_view> Strings() const {
    std::vector<std::string_view> all{perm};
    all.insert(all.end(), alternative.begin(), alternative.end());
    return all;
  }
};

// Every guarded route with its strings.
const std::vector<RoutePermission>& RoutePermissions();

// The entry of a route; null when the route carries no permission.
const RoutePermission* FindRoutePermission(std::string_view method, std::string_view path);

// The guard of a route of the table: the permission check for its strings (the
// super administrator always passes), which on a template export passes a template request.
// Throws std::logic_error for a route that is not in the table.
web::Handler PermissionGuard(std::string_view method, std::string_view path);

// Registers a route of the table with its guard in front of the handler.
void Guarded(web::Group& api, std::string_view method, const std::string& path,
             web::Handler handler);

// Whether an export request asks for the import template: `isTemplate` reads as true in the
// JSON body (for a JSON request) or in the query and form fields (otherwise).
bool AsksForTemplate(const web::Context& c);

}  // namespace kv::router
