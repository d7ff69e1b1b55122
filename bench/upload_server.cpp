// The server side of bench/uploads.sh: the whole /api table on a fresh schema of the private
// MariaDB and Redis of scripts/test-env.sh and one signed-in session of the administrator, with
// upFiles/ and tempPic/ in the working folder. With KV_BENCH_IN_MEMORY set no temporary picture
// folder is configured, so the engine has no spool folder and keeps uploaded files in memory,
// as every upload was kept before they were streamed to disk.
// Prints "PORT=<port> TOKEN=<token>" once it listens.

#include <cstdlib>

#include "app/router/router.h"
#include "server_support.h"

int main() {
  using namespace kv;
  bench::OpenBenchStores(20, 20);
  config::Data.kvsoft.upFilesPath = "upFiles/";
  config::Data.kvsoft.tempPicPath = std::getenv("KV_BENCH_IN_MEMORY") ? "" : "tempPic/";
  return bench::ServeAsAdmin([](web::Engine& e) { router::Register(e); });
}
