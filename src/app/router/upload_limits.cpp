/*
 * Chooses a file size cap from a route's last path segment and installs it on the group.
 * LimitUploads walks the routes already on the engine, so it must run after they are registered.
 */
#include <string>
#include <string_view>

#include "app/router/router.h"
#include "framework/response/response.h"
#include "framework/web/engine.h"

namespace kv::router {

int UploadLimitMB(std::string_view path) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is compared.
  std::string_view last = path.substr(path.rfind('/') + 1);
  struct Rule {
    std::string_view segment;
    int mb;
  };
  static constexpr Rule kRules[] = {
      {"uploadPicture", 10},    {"infoAvatar", 10},       {"userAvatar", 10},
      {"avatar", 10},           {"uploadBackground", 10}, {"uploadAttachment", 50},
      {"importData", 20},       {"importDataTerminations", 20},
  };
  for (const Rule& r : kRules)
    if (r.segment == last) return r.mb;
  return 0;
}

void LimitUploads(const web::Engine& engine, web::Group& api, const std::string& prefix) {
  for (const auto& route : engine.Routes().Routes()) {
    // The added slash keeps a path like /apix out when the prefix is /api.
    if (route->method != "POST" || route->path.rfind(prefix + "/", 0) != 0) continue;
    const int mb = UploadLimitMB(route->path);
    if (mb == 0) continue;
    const std::string text = "文件大小不能超过 " + std::to_string(mb) + " MB";
    // The group expects paths without its prefix. Shifting by 20 turns MB into bytes: 10 becomes
    // 10485760.
    api.LimitUpload(route->path.substr(prefix.size()), static_cast<std::size_t>(mb) << 20,
                    {[text](web::Context& c) { response::NewError().SetMsg(text).Json(c); }});
  }
}

}  // namespace kv::router
