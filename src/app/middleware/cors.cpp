#include "app/middleware/cors.h"

namespace kv::middleware {

void Cors(web::Context& c) {
  c.SetHeader("Access-Control-Allow-Origin", "*");
  c.SetHeader("Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE, UPDATE");
  c.SetHeader("Access-Control-Allow-Headers",
                 "Origin, X-Requested-With, Content-Type, Accept, Authorization");
  c.SetHeader("Access-Control-Expose-Headers",
                 "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, "
                 "Cache-Control, Content-Language, Content-Type");
  c.SetHeader("Access-Control-Allow-Credentials", "true");
  if (c.Method() == "OPTIONS") {
    c.Data(204, "", "");
    c.res.headers.erase("Content-Type");
    c.Abort();
  }
}

}  // namespace kv::middleware
