// Serves either the server's engine (front end + a trivial /api route through the same chain
// as real routes) or a bare cpp-httplib server with the same tuning, for bench/engine.sh.
//   bench_engine kv PORT | bench_engine bare PORT
#include <httplib.h>
#include <sys/socket.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/middleware/cors.h"
#include "config/config.h"
#include "framework/response/response.h"
#include "framework/web/app_engine.h"
#include "framework/web/embedded.h"

namespace {

// The embedded start page, so both servers answer /index.html with the same bytes.
std::string EmbeddedIndex() {
  for (const kv::web::EmbeddedFile* f = kv::web::kEmbeddedFiles; f->path; ++f)
    if (std::string(f->path) == "index.html") return std::string(f->data, f->size);
  return {};
}

class BareServer : public httplib::Server {
 public:
  bool Bind(int port) {
    if (!bind_to_port("127.0.0.1", port)) return false;
    ::listen(svr_sock_, 1024);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bench_engine kv|bare PORT\n";
    return 2;
  }
  std::string mode = argv[1];
  int port = std::atoi(argv[2]);
  if (mode == "bare") {
    BareServer s;
    s.new_task_queue = [] { return new httplib::ThreadPool(256); };
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    s.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"code":200,"msg":"成功"})", "application/json; charset=utf-8");
    });
    const std::string index = EmbeddedIndex();
    if (index.empty()) {
      std::cerr << "no embedded index.html\n";
      return 1;
    }
    s.Get("/index.html", [&index](const httplib::Request&, httplib::Response& res) {
      res.set_content(index, "text/html; charset=utf-8");
    });
    if (!s.Bind(port)) return 1;
    s.listen_after_bind();
    return 0;
  }
  kv::config::Config cfg;
  cfg.server.mode = "release";
  cfg.kvsoft.upFilesPath = "upFiles/";
  cfg.kvsoft.tempPicPath = "tempPic/";
  auto engine = kv::web::BuildEngine(cfg, [](kv::web::Engine& e) {
    auto api = e.NewGroup("/api");
    api.Use(kv::middleware::Cors);
    api.GET("/ping", {[](kv::web::Context& c) { kv::response::NewSuccess().Json(c); }});
  }, {kv::middleware::Cors});
  if (!engine->Bind("127.0.0.1", port)) return 1;
  engine->Serve();
  return 0;
}
