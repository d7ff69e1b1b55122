#include "app/router/router.h"

#include <stdexcept>

#include "config/config.h"

namespace kv::router {

void Register(web::Engine& engine) {
  // libjwt skips verification for an empty key: no token may be issued or accepted with one.
  if (config::Data.token.secret.empty()) {
    throw std::invalid_argument(
        "配置项 token.secret 为空：请在 application.yaml 中设置令牌签名密钥");
  }
  web::Group api = engine.NewGroup("/api");
  RegisterAdminGroupApi(api);
  LimitUploads(engine, api, "/api");
}

}  // namespace kv::router
