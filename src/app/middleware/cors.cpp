#include "app/middleware/cors.h"

namespace kv::middleware {

namespace {

const std::string kAllowOrigin = "Access-Control-Allow-Origin";

}  // namespace

// Runs twice for every /api request (engine-wide and first in the /api group). The headers are
// added once per answer: a fresh answer holds none of them, so they are added without looking
// for earlier values, and a second run finds them there and only handles the preflight.
void Cors(web::Context& c) {
  auto& h = c.res.headers;
  if (h.find(kAllowOrigin) == h.end()) {
    h.emplace(kAllowOrigin, "*");
    h.emplace("Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE, UPDATE");
    h.emplace("Access-Control-Allow-Headers",
              "Origin, X-Requested-With, Content-Type, Accept, Authorization");
    h.emplace("Access-Control-Expose-Headers",
              "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, "
              "Cache-Control, Content-Language, Content-Type");
    h.emplace("Access-Control-Allow-Credentials", "true");
  }
  if (c.Method() == "OPTIONS") {
    c.Data(204, "", "");
    c.res.headers.erase("Content-Type");
    c.Abort();
  }
}

}  // namespace kv::middleware
