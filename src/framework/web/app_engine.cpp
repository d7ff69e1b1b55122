#include "framework/web/app_engine.h"

#include "framework/dal/failure_text.h"
#include "framework/response/response.h"
#include "framework/web/static_files.h"

namespace kv::web {

namespace {

// A statement that fails while a request is answered (a missing table, a lost connection) is
// answered as a failure, code 500 with the kind of failure in general words; the database layer
// has logged the statement. Services let dal::DbError travel up to here rather than answer an
// empty success; a controller that words a failure of its own catches it first.
void AnswerDatabaseFailures(Context& c) {
  try {
    c.Next();
  } catch (const dal::DbError& e) {
    c.res.body.clear();
    c.res.headers.erase("Content-Disposition");
    response::NewError().SetMsg(dal::FailureText(e)).Json(c);
    c.Abort();
  }
}

// "upFiles/" -> "/upFiles/"
std::string UrlPrefix(const std::string& folder) {
  std::string p = folder;
  while (!p.empty() && (p[0] == '.' || p[0] == '/')) p.erase(0, 1);
  return "/" + p;
}

}  // namespace

std::string SpoolFolder(const config::Config& cfg) {
  std::string pic = cfg.kvsoft.tempPicPath;
  while (pic.size() > 1 && pic.back() == '/') pic.pop_back();
  if (pic.empty() || pic == "/" || pic == ".") return "";
  return pic + ".spool/";
}

std::unique_ptr<Engine> BuildEngine(const config::Config& cfg,
                                    const std::function<void(Engine&)>& registerApi,
                                    const Chain& crossOrigin) {
  EngineOptions opts;
  opts.mode = ParseMode(cfg.server.mode);
  opts.tokenHeader = cfg.token.header;
  opts.maxConnsPerClient = cfg.server.maxConnsPerClient;
  opts.spoolDir = SpoolFolder(cfg);
  auto engine = std::make_unique<Engine>(opts);
  for (const auto& h : crossOrigin) engine->Use(h);
  engine->Use(AnswerDatabaseFailures);
  engine->Use(FrontendHandler);

  const std::string up = cfg.kvsoft.upFilesPath, pic = cfg.kvsoft.tempPicPath;
  // Database dumps hold every password hash: never a static file.
  const std::vector<std::string> upDenied = {"backup"};
  auto route = [&](const std::string& urlPrefix, const std::string& folder,
                   std::vector<std::string> denied) {
    std::string base = urlPrefix;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.find_first_of(":*") != std::string::npos)
      throw std::invalid_argument("文件路由路径不能包含 ':' 或 '*': " + urlPrefix);
    Handler serve = [folder, denied](Context& c) {
      ServeUploadFile(c, folder, c.Param("filepath"), denied);
    };
    engine->AddRoute("GET", base + "/*filepath", {serve});
    engine->AddRoute("HEAD", base + "/*filepath", {serve});
  };
  if (!up.empty()) {
    route(UrlPrefix(up), up, upDenied);
    route("/api" + UrlPrefix(up), up, upDenied);
  }
  if (!pic.empty()) {
    route(UrlPrefix(pic), pic, {});
    route("/api" + UrlPrefix(pic), pic, {});
  }
  if (registerApi) registerApi(*engine);
  return engine;
}

}  // namespace kv::web
