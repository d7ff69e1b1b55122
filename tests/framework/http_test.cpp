// The engine as a browser meets it: front end, cross-origin headers, file routes, recovery.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/response/response.h"
#include "app/router/router.h"
#include "framework/web/embedded.h"
#include "framework/web/static_files.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Starts an application server for most tests, sends it real HTTP requests through an httplib
// client and checks the status, body and headers that come back. The files the upload routes serve
// are laid out once, by the fixture, in the harness's work directory, and the tests share them
// read-only. Front-end answers are compared byte for byte with the embedded file table, which is
// walked until an entry with a null path. Tests that need special routes pass a callback to the
// server's constructor. A failed ASSERT in this shared header check returns only from the helper,
// so callers that use the result must test it themselves first.
void ExpectCors(const httplib::Result& res) {
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "POST, GET, OPTIONS, PUT, DELETE, UPDATE");
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"),
            "Origin, X-Requested-With, Content-Type, Accept, Authorization");
  EXPECT_NE(res->get_header_value("Access-Control-Expose-Headers").find("Content-Length"), std::string::npos);
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(res->get_header_value_count("Access-Control-Allow-Origin"), 1u);  // set, not appended
}

struct Request {
  std::string method, path;
};

// Any method without a branch here falls through to DELETE, so a table row with a new method needs
// its own branch first. POST and PATCH go out with an empty text/plain body.
httplib::Result Send(httplib::Client& cli, const Request& r) {
  if (r.method == "GET") return cli.Get(r.path);
  if (r.method == "HEAD") return cli.Head(r.path);
  if (r.method == "POST") return cli.Post(r.path, "", "text/plain");
  if (r.method == "OPTIONS") return cli.Options(r.path);
  if (r.method == "PATCH") return cli.Patch(r.path, "", "text/plain");
  return cli.Delete(r.path);
}

// The set-up runs once for the whole suite, not before each test, so a test that changed or
// removed one of these files would affect the ones after it.
class Http : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto& env = kvtest::Env::Get();
    // This makes upFiles and upFiles/person only. The folders upFiles/backup and tempPic must
    // already exist, because an ofstream that cannot open its file drops the text without an
    // error.
    fs::create_directories(env.WorkDir() + "/upFiles/person");
    std::ofstream(env.WorkDir() + "/upFiles/person/a.jpg") << "JPEG";
    std::ofstream(env.WorkDir() + "/upFiles/backup/2024-01-01_000000.sql") << "secret dump";
    std::ofstream(env.WorkDir() + "/upFiles/page.html") << "<script>alert(1)</script>";
    std::ofstream(env.WorkDir() + "/upFiles/noext") << "x";
    std::ofstream(env.WorkDir() + "/tempPic/p.png") << "PNG";
    std::ofstream(env.WorkDir() + "/outside.txt") << "outside";
    // The link sits inside upFiles but its target lies one level above, which gives the upload
    // test a name that looks local and resolves outside. create_symlink throws if the link is
    // already there, so the work directory has to be fresh.
    fs::create_symlink(env.WorkDir() + "/outside.txt", env.WorkDir() + "/upFiles/link.txt");
  }
};

// Builds the string from pointer and size, so zero bytes in the data would not cut it short. A
// table without index.html gives an empty string.
std::string IndexHtml() {
  for (const auto* f = kv::web::kEmbeddedFiles; f->path; ++f)
    if (std::string(f->path) == "index.html") return std::string(f->data, f->size);
  return "";
}

}  // namespace

TEST_F(Http, FrontEndPaths) {
  kvtest::AppServer app([](kv::web::Engine& e) {
    kv::router::Register(e);
  });
  auto cli = app.Client();
  const std::string index = IndexHtml();
  // An empty page must stop the test here: the rows below use an empty body to mean "do not
  // check", so their comparison with the start page would silently vanish.
  ASSERT_FALSE(index.empty());
  // The rows draw the line between the single-page fallback and a 404. "/api" alone still gets the
  // start page, while "/api/" and anything unmatched below it gets a 404. A ".." segment is
  // refused however it is written: "/..%5coutside.txt" decodes to "/..\outside.txt" and gets a
  // 404, whereas "/%5coutside.txt" has no ".." and falls back to the page. An empty type is not
  // checked either.
  struct Case {
    Request req;
    int status;
    std::string body;  // "" = do not check
    std::string type;
  } cases[] = {
      {{"GET", "/"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/index.html"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/system/user"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/api"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/static/"}, 200, index, "text/html; charset=utf-8"},
      {{"POST", "/login"}, 200, index, "text/html; charset=utf-8"},  // any method
      {{"GET", "/UPFILES/a.jpg"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/a/../index.html"}, 404, "404 page not found", ""},
      {{"GET", "/%2e%2e/etc/passwd"}, 404, "404 page not found", ""},
      // Backslashes, raw and encoded: never a file outside the embedded tree.
      {{"GET", "/..\\outside.txt"}, 404, "404 page not found", ""},
      {{"GET", "/..%5coutside.txt"}, 404, "404 page not found", ""},
      {{"GET", "/%2e%2e%5coutside.txt"}, 404, "404 page not found", ""},
      {{"GET", "/%2e%2e%5c%2e%2e%5cetc%5cpasswd"}, 404, "404 page not found", ""},
      {{"GET", "/static\\..\\..\\outside.txt"}, 404, "404 page not found", ""},
      {{"HEAD", "/%5c..%5coutside.txt"}, 404, "", ""},
      {{"GET", "/%5coutside.txt"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/\\\\host\\share\\outside.txt"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/index.html%5c"}, 200, index, "text/html; charset=utf-8"},
      {{"GET", "/api/nothing-here"}, 404, "404 page not found", "text/plain"},
      {{"PATCH", "/api/login"}, 404, "404 page not found", ""},
      {{"DELETE", "/api/"}, 404, "404 page not found", ""},
  };
  for (const auto& c : cases) {
    auto res = Send(cli, c.req);
    ASSERT_TRUE(res) << c.req.path;
    EXPECT_EQ(res->status, c.status) << c.req.method << " " << c.req.path;
    if (!c.body.empty()) {
      EXPECT_EQ(res->body, c.body) << c.req.path;
    }
    if (!c.type.empty()) {
      EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.req.path;
    }
    // The cross-origin headers are expected on the 404 rows as well as on the pages.
    ExpectCors(res);
  }
  // With the slash this is 20,001 characters. Any status will do; the check fails only if no HTTP
  // response comes back at all.
  std::string longPath = "/" + std::string(20000, 'a');
  auto res = cli.Get(longPath);
  ASSERT_TRUE(res);  // an oversized path gets a clean answer
}

// Table names have no leading slash and are compared exactly, so callers pass "index.html" and not
// "/index.html". The result points into the table itself, or is null when the name is absent.
const kv::web::EmbeddedFile* Embedded(const std::string& path) {
  for (const auto* f = kv::web::kEmbeddedFiles; f->path; ++f)
    if (path == f->path) return f;
  return nullptr;
}

// Accepts the null that a failed lookup returns and turns it into an empty string, so a missing
// twin can be tested with empty().
std::string BytesOf(const kv::web::EmbeddedFile* f) { return f ? std::string(f->data, f->size) : ""; }

// Nothing is compressed while it is answered: a client that accepts gzip gets the build's
// ".gz" twin as stored, any other the file itself; the API's JSON leaves as it is.
TEST_F(Http, FrontEndSendsTheBuildsGzipTwinAndCompressesNothing) {
  kvtest::AppServer app;
  const kv::web::EmbeddedFile* script = nullptr;
  for (const auto* f = kv::web::kEmbeddedFiles; f->path; ++f) {
    std::string p = f->path;
    // Picks the largest script. The length test comes first because on a shorter name p.size() - 3
    // would wrap around and compare would throw.
    if (p.size() > 3 && p.compare(p.size() - 3, 3, ".js") == 0 && (!script || f->size > script->size)) script = f;
  }
  ASSERT_NE(script, nullptr);
  const std::string scriptPath = std::string("/") + script->path;
  const std::string plain = BytesOf(script);
  const std::string twin = BytesOf(Embedded(std::string(script->path) + ".gz"));
  ASSERT_FALSE(twin.empty()) << "no .gz twin of " << scriptPath;

  auto cli = app.Client();
  // With decompression left on, the client could unpack the body before the test sees it, and the
  // comparison with the stored twin would fail.
  cli.set_decompress(false);
  // Coding names match in any case, and "*" stands for gzip unless gzip is named itself: "br,
  // *;q=0.1" gets the twin, "*, gzip;q=0" does not. A weight of zero refuses gzip however many
  // decimals it has, and an unreadable one such as "q=zero" counts as a refusal too.
  struct Case {
    const char* accept;  // "" = no header
    bool gzip;
  } cases[] = {
      {"gzip, deflate, br, zstd", true}, {"gzip", true}, {"GZIP;q=0.5", true}, {"x-gzip", true},
      {"*", true}, {"br, *;q=0.1", true},
      {"br", false}, {"identity", false}, {"", false}, {"gzip;q=0", false}, {"*, gzip;q=0", false},
      {"gzip;q=0.000", false}, {"gzip;q=zero", false},
  };
  for (const auto& c : cases) {
    httplib::Headers h;
    if (*c.accept) h.emplace("Accept-Encoding", c.accept);
    auto js = cli.Get(scriptPath, h);
    ASSERT_TRUE(js) << c.accept;
    EXPECT_EQ(js->status, 200);
    EXPECT_EQ(js->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "") << c.accept;
    EXPECT_EQ(js->body, c.gzip ? twin : plain) << c.accept;
    // Vary is required on the plain answer too; otherwise a shared cache could hand one client's
    // representation to a client that asked for the other.
    EXPECT_EQ(js->get_header_value("Vary"), "Accept-Encoding") << c.accept;
    EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

    // Asked for by its own name, the archive is the resource and not an encoding of something
    // else. A Content-Encoding header here would make a browser unpack the file it meant to
    // download.
    auto gz = cli.Get(scriptPath + ".gz", h);
    ASSERT_TRUE(gz);
    EXPECT_FALSE(gz->has_header("Content-Encoding")) << c.accept;
    EXPECT_EQ(gz->body, twin) << c.accept;
    EXPECT_EQ(gz->get_header_value("Content-Type"), "application/gzip");

    auto json = cli.Get("/api/captchaImage", h);
    ASSERT_TRUE(json);
    EXPECT_FALSE(json->has_header("Content-Encoding")) << c.accept;
    EXPECT_EQ(nlohmann::json::parse(json->body, nullptr, false).value("code", 0), 200) << c.accept;
  }
  // What the engine keeps for the front end cannot be sent by the client.
  auto forged = cli.Get(scriptPath, {{"X-Kv-Client-Accept-Encoding", "gzip"}});
  ASSERT_TRUE(forged);
  // The request carried only the internal header and asked for gzip in no other way, so plain
  // bytes show that the client's copy had no effect.
  EXPECT_EQ(forged->body, plain);
}

// Hashed files are cached for a year; the start page (and the single-page fallback) is
// revalidated by its ETag, which differs between its two representations.
TEST_F(Http, FrontEndCacheHeaders) {
  kvtest::AppServer app;
  auto cli = app.Client();
  cli.set_decompress(false);
  const kv::web::EmbeddedFile* script = nullptr;
  // There is no break, so the last match wins, and it may be a ".gz" entry. That does not matter,
  // since the headers checked next are expected of every hashed file.
  for (const auto* f = kv::web::kEmbeddedFiles; f->path; ++f)
    if (kv::web::IsHashedAsset(f->path)) script = f;
  ASSERT_NE(script, nullptr);
  auto js = cli.Get(std::string("/") + script->path);
  ASSERT_TRUE(js);
  EXPECT_EQ(js->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_FALSE(js->has_header("ETag"));

  const bool indexHasTwin = Embedded("index.html.gz") != nullptr;
  for (const char* path : {"/", "/index.html", "/login", "/system/user"}) {
    // No encoding is asked for, so this answer and its ETag belong to the plain representation,
    // which the rows below are measured against.
    auto plain = cli.Get(path);
    ASSERT_TRUE(plain) << path;
    EXPECT_EQ(plain->status, 200) << path;
    EXPECT_EQ(plain->get_header_value("Cache-Control"), "no-cache") << path;
    const std::string etag = plain->get_header_value("ETag");
    // Sixteen characters between two double quotes.
    EXPECT_EQ(etag.size(), 18u) << path << ": " << etag;
    EXPECT_EQ(etag.front(), '"');

    // A weak tag, a list containing the tag and "*" all count as a match. etag.substr(1) lacks the
    // opening quote, so it is no valid tag and the full page comes back. The empty row sends no
    // If-None-Match at all.
    struct Case {
      std::string ifNoneMatch;
      int status;
    } cases[] = {
        {etag, 304}, {"W/" + etag, 304}, {"\"other\", " + etag, 304}, {"*", 304},
        {"\"other\"", 200}, {etag.substr(1), 200}, {"", 200},
    };
    for (const auto& c : cases) {
      httplib::Headers h;
      if (!c.ifNoneMatch.empty()) h.emplace("If-None-Match", c.ifNoneMatch);
      auto res = cli.Get(path, h);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, c.status) << path << " If-None-Match: " << c.ifNoneMatch;
      if (c.status == 304) {
        EXPECT_TRUE(res->body.empty());
        EXPECT_EQ(res->get_header_value("ETag"), etag);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
      } else {
        EXPECT_EQ(res->body, IndexHtml());
      }
    }
    if (indexHasTwin) {
      auto gz = cli.Get(path, {{"Accept-Encoding", "gzip"}});
      ASSERT_TRUE(gz);
      EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
      EXPECT_EQ(gz->body, BytesOf(Embedded("index.html.gz")));
      EXPECT_NE(gz->get_header_value("ETag"), etag);
      // The plain page's tag must not confirm a cached gzip copy: the answer is the full page, and
      // only the gzip representation's own tag gives a 304.
      EXPECT_EQ(cli.Get(path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", etag}})->status, 200);
      EXPECT_EQ(cli.Get(path, {{"Accept-Encoding", "gzip"}, {"If-None-Match", gz->get_header_value("ETag")}})->status, 304);
    }
  }
}

// The hashed rows lie in a folder below static/ and have a dash and eight letters, digits, "_" or
// "-" just before the extension: "index-AbC_12-x.js" ends in "AbC_12-x". "index-short.js" has only
// five such characters, "indexAbC_12-xy.js" has no dash in front of its last eight, and "AbC.12-x"
// contains a dot. A wrong yes would let browsers keep a changing file for a year.
TEST(StaticFiles, NamesOfHashedAssets) {
  struct Case {
    const char* path;
    bool hashed;
  } cases[] = {
      {"static/js/index-AbC_12-x.js", true},
      {"static/js/index-AbC_12-x.js.gz", true},
      {"static/css/el-dialog-0a1B2c3D.css", true},
      {"static/png/logo-Zz9_-Yy8.png", true},
      {"index.html", false},
      {"favicon.ico", false},
      {"static/js/index.js", false},
      {"static/js/index-short.js", false},
      {"static/js/indexAbC_12-xy.js", false},
      {"static/js/index-AbC.12-x.js", false},
      {"js/index-AbC_12-x.js", false},
      {"static/-AbC_12-x.js", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::web::IsHashedAsset(c.path), c.hashed) << c.path;
}

// The answer does not depend on what the path names: an API route, a page, a stored file and an
// unknown path all get an empty 204.
TEST_F(Http, PreflightAnswers204Everywhere) {
  kvtest::AppServer app;
  auto cli = app.Client();
  for (const char* p : {"/api/login", "/", "/upFiles/person/a.jpg", "/no/such"}) {
    auto res = cli.Options(p);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204) << p;
    EXPECT_TRUE(res->body.empty());
    ExpectCors(res);
  }
}

TEST_F(Http, UploadFolderRoutes) {
  kvtest::AppServer app;
  auto cli = app.Client();
  // Each folder answers with and without the /api prefix, and refusals have an empty body, unlike
  // the front end's 404 text. "/upFiles/person/..%2f..%2foutside.txt" decodes to a path that
  // climbs to outside.txt, a file that does exist. The "//" and "/./" rows name the same backup
  // file in other spellings, so comparing the raw path with a prefix would not be enough to refuse
  // them.
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/upFiles/person/a.jpg", 200, "JPEG"},
      {"/api/upFiles/person/a.jpg", 200, "JPEG"},
      {"/tempPic/p.png", 200, "PNG"},
      {"/api/tempPic/p.png", 200, "PNG"},
      {"/upFiles/person/missing.jpg", 404, ""},
      {"/upFiles/person/", 404, ""},  // folders are never listed
      {"/upFiles/%2e%2e/outside.txt", 404, ""},
      {"/upFiles/person/..%2f..%2foutside.txt", 404, ""},
      {"/upFiles/..\\outside.txt", 404, ""},
      {"/upFiles/link.txt", 404, ""},  // a link that leads out of the folder
      {"/upFiles/backup/2024-01-01_000000.sql", 404, ""},
      {"/api/upFiles/backup/2024-01-01_000000.sql", 404, ""},
      {"/upFiles//backup/2024-01-01_000000.sql", 404, ""},
      {"/upFiles/./backup/2024-01-01_000000.sql", 404, ""},
  };
  for (const auto& c : cases) {
    auto res = cli.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->body, c.body) << c.path;
    ExpectCors(res);
  }
  auto jpg = cli.Get("/upFiles/person/a.jpg");
  EXPECT_EQ(jpg->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(jpg->get_header_value("X-Content-Type-Options"), "nosniff");
  // An uploaded page has to be downloaded rather than shown, and sandboxed if it is shown after
  // all, so that its script cannot run as part of the application.
  auto html = cli.Get("/upFiles/page.html");
  EXPECT_EQ(html->get_header_value("Content-Disposition"), "attachment");
  EXPECT_NE(html->get_header_value("Content-Security-Policy").find("sandbox"), std::string::npos);
  EXPECT_EQ(cli.Get("/upFiles/noext")->get_header_value("Content-Type"), "application/octet-stream");
  auto head = cli.Head("/upFiles/person/a.jpg");
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
  // Byte ranges count from zero and include both ends, so 1-2 of "JPEG" is "PE".
  auto range = cli.Get("/upFiles/person/a.jpg", {{"Range", "bytes=1-2"}});
  EXPECT_EQ(range->status, 206);
  EXPECT_EQ(range->body, "PE");
  // Sends back the date from the first answer; the file has not changed since, so the server need
  // not send it again.
  auto again = cli.Get("/upFiles/person/a.jpg", {{"If-Modified-Since", jpg->get_header_value("Last-Modified")}});
  EXPECT_EQ(again->status, 304);
}

// The extension is matched in any case and must belong to the last path segment, with either kind
// of slash as separator: in "a.b/c" the dot is part of a folder name, so the type is the generic
// one.
TEST_F(Http, ContentTypes) {
  using kv::web::ContentTypeByExt;
  EXPECT_EQ(ContentTypeByExt("a.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(ContentTypeByExt("static/css/x.css"), "text/css; charset=utf-8");
  EXPECT_EQ(ContentTypeByExt("a.b/c"), "application/octet-stream");
  EXPECT_EQ(ContentTypeByExt("a.b\\c"), "application/octet-stream");
  EXPECT_EQ(ContentTypeByExt("x.svg"), "image/svg+xml");
  EXPECT_EQ(ContentTypeByExt("x.unknown"), "application/octet-stream");
}

TEST_F(Http, CrashAnswers500AndServerGoesOn) {
  kvtest::AppServer app([](kv::web::Engine& e) {
    auto api = e.NewGroup("/api");
    api.GET("/boom", {[](kv::web::Context&) -> void { throw std::runtime_error("boom"); }});
    // The bytes ff and fe never occur in valid UTF-8. The JSON writer has to replace each with
    // U+FFFD (ef bf bd) instead of throwing, so two bad bytes become two replacement characters.
    api.GET("/utf8", {[](kv::web::Context& c) {
      kv::response::NewSuccess().SetData("data", std::string("bad \xff\xfe text")).Json(c);
    }});
    // The handler catches the parse error itself, so a malformed body ends as a JSON answer with
    // code 500 and not as a crash handled by the engine.
    api.POST("/bind", {[](kv::web::Context& c) {
      try {
        auto j = c.ParseBody();
        kv::response::NewSuccess().SetData("data", j).Json(c);
      } catch (const std::exception& e) {
        kv::response::NewError().SetMsg(e.what()).Json(c);
      }
    }});
  });
  auto cli = app.Client();
  // The server runs inside the test process, so its report can be captured here. The capture has
  // to start before the request and end after it.
  testing::internal::CaptureStderr();
  auto res = cli.Get("/api/boom", {{"Authorization", "Bearer very-secret"}});
  std::string report = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  // The exception's text belongs in the report on stderr only; the client gets a bare status.
  EXPECT_TRUE(res->body.empty());
  EXPECT_NE(report.find("boom"), std::string::npos);
  EXPECT_EQ(report.find("very-secret"), std::string::npos);
  auto utf8 = cli.Get("/api/utf8");
  ASSERT_EQ(utf8->status, 200);
  EXPECT_EQ(kvtest::Json(utf8)["data"], "bad \xef\xbf\xbd\xef\xbf\xbd text");
  auto bad = cli.Post("/api/bind", "{\"a\": \"\xff\"", "application/json");
  EXPECT_EQ(kvtest::Json(bad)["code"], 500);
}

// A path parameter may hold an encoded slash (an account named "a/b"); the query string plays no
// part in matching.
TEST_F(Http, EncodedSlashStaysInsideItsParameter) {
  kvtest::AppServer app([](kv::web::Engine& e) {
    auto api = e.NewGroup("/api");
    api.GET("/unlock/:userName", {[](kv::web::Context& c) {
      kv::response::NewSuccess().SetData("data", c.Param("userName")).Json(c);
    }});
  });
  auto cli = app.Client();
  // The first element names std::pair, which gives the braced ones after it their type. In the
  // last row %E5%BC%A0 is the UTF-8 form of one Chinese character and %20 a space.
  for (auto [path, want] : {std::pair{"/api/unlock/a%2Fb", "a/b"}, {"/api/unlock/a%2fb?x=%2F", "a/b"},
                            {"/api/unlock/%E5%BC%A0%20x", "张 x"}}) {
    auto res = cli.Get(path);
    ASSERT_TRUE(res) << path;
    ASSERT_EQ(res->status, 200) << path;
    EXPECT_EQ(kvtest::Json(res)["data"], want) << path;
  }
  // A real slash makes two segments, which the one-parameter route does not match. The encoded one
  // matches only because the path is split before its escapes are decoded.
  EXPECT_EQ(cli.Get("/api/unlock/a/b")->status, 404);
}

// In debug mode the crash report lists the request's headers, with the credentials masked.
TEST_F(Http, DebugCrashReportMasksCredentials) {
  // The configuration is global to the process, so it is copied before the change and put back as
  // soon as the server is built. No assertion stands in between, so none can leave the test early
  // with debug mode still set.
  kv::config::Config saved = kv::config::Data;
  kv::config::Data.server.mode = "debug";
  kv::config::Data.token.header = "X-Kv-Token";
  auto app = std::make_unique<kvtest::AppServer>([](kv::web::Engine& e) {
    auto api = e.NewGroup("/api");
    api.GET("/boom", {[](kv::web::Context&) -> void { throw std::runtime_error("boom in handler"); }});
    api.GET("/fine", {[](kv::web::Context& c) { kv::response::NewSuccess().Json(c); }});
  });
  kv::config::Data = saved;
  // Checks that the engine took its mode while it was being built, since the global setting has
  // already been restored.
  ASSERT_EQ(app->engine().mode(), kv::web::Mode::Debug);
  auto cli = app->Client();

  const struct {
    std::string name, value;
    bool masked;
  } headers[] = {
      {"Authorization", "Bearer secret-bearer-1", true},
      {"cookie", "sid=secret-cookie-2", true},         // names in any case
      {"X-KV-TOKEN", "secret-token-3", true},          // the configured token header
      {"X-Trace-Id", "visible-trace-4", false},
      {"User-Agent", "visible-agent-5", false},
  };
  httplib::Headers sent;
  for (const auto& h : headers) sent.emplace(h.name, h.value);
  testing::internal::CaptureStderr();
  auto res = cli.Get("/api/boom", sent);
  std::string report = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_TRUE(res->body.empty());
  EXPECT_NE(report.find("boom in handler"), std::string::npos) << report;
  EXPECT_NE(report.find("GET /api/boom"), std::string::npos) << report;
  for (const auto& h : headers) {
    if (h.masked) {
      // The report keeps the name as the client spelled it and replaces the whole value with one
      // star, as in "cookie: *". The newline in the pattern ensures that nothing follows the star.
      EXPECT_NE(report.find(h.name + ": *\n"), std::string::npos) << h.name << "\n" << report;
      EXPECT_EQ(report.find(h.value), std::string::npos) << h.name << " leaked\n" << report;
    } else {
      EXPECT_NE(report.find(h.name + ": " + h.value + "\n"), std::string::npos) << h.name << "\n" << report;
    }
  }
  // The server goes on serving, crashes included.
  auto fine = cli.Get("/api/fine");
  ASSERT_TRUE(fine);
  EXPECT_EQ(kvtest::Json(fine)["code"], 200);
  // Captured only to keep the expected second report out of the test output. The text is dropped,
  // but the capture must still be ended, because googletest allows one at a time per stream.
  testing::internal::CaptureStderr();
  auto again = cli.Get("/api/boom");
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 500);
}

// Both engines stay alive for the whole test, so the first still holds its port when the second
// asks for it. Linux lets two sockets share a port when both set SO_REUSEPORT; a false result here
// shows that the engine does not share its port that way.
TEST(Engine, SecondBindOnAServedPortFails) {
  kvtest::Env::Get();
  kv::web::Engine first({}), second({});
  int port = first.BindAnyPort("127.0.0.1");
  ASSERT_GT(port, 0);
  EXPECT_FALSE(second.Bind("127.0.0.1", port));
}
