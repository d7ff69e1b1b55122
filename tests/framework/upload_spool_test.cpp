// Uploaded files on their way through the engine: spooled to disk while they arrive, handed to
// the handler as a file, removed when the request ends, and capped per route.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "framework/web/engine.h"
#include "support/files.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// What the handler saw of the upload, copied while the request runs because the spooled file is
// gone afterwards. A size of -1 means that the recording handler got no file.
struct Seen {
  std::string spoolPath, filename, type, head, note;
  std::int64_t size = -1;
  bool existed = false;
};

class UploadSpool : public ::testing::Test {
 protected:
  // Routes and the cap are set before the serving thread starts, and the port is bound first so
  // that the tests know where to connect.
  void SetUp() override {
    kvtest::Env::Get();
    spool_ = kvtest::ScratchDir() + "/spool/";
    kv::web::EngineOptions o;
    o.spoolDir = spool_;
    engine_ = std::make_unique<kv::web::Engine>(o);
    auto record = [this](kv::web::Context& c) {
      const kv::web::UploadedFile* f = c.FormFile("file");
      if (!f) return c.Data(200, "text/plain", "no file");
      // Head and the existence check have to run here, inside the handler, while the spooled file
      // is still on disk.
      seen_ = {f->spoolPath, f->filename, f->content_type, f->Head(4), c.Query("note"), f->size,
               fs::exists(f->spoolPath)};
      c.Data(200, "text/plain", "ok");
    };
    engine_->AddRoute("POST", "/up", {record});
    engine_->AddRoute("POST", "/capped", {record});
    // The refusal also answers with status 200, so the tests tell it from the recording handler by
    // the body.
    engine_->LimitUpload("/capped", 1000, {[](kv::web::Context& c) {
                           c.Data(200, "text/plain", "too large");
                         }});
    port_ = engine_->BindAnyPort("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { engine_->Serve(); });
  }
  void TearDown() override {
    engine_->Stop();
    // TearDown also runs when the port assertion in SetUp failed, and then no thread was started
    // to join.
    if (thread_.joinable()) thread_.join();
  }
  // The empty file name makes note a plain text field; only the second part is a file.
  httplib::Result Post(httplib::Client& cli, const std::string& path, const std::string& content) {
    httplib::MultipartFormDataItems items = {{"note", "hello", "", ""},
                                             {"file", content, "a b.pdf", "application/pdf"}};
    return cli.Post(path, items);
  }
  // is_empty throws on a missing directory, so existence is tested first.
  bool SpoolEmpty() const { return !fs::exists(spool_) || fs::is_empty(spool_); }

  std::string spool_;
  std::unique_ptr<kv::web::Engine> engine_;
  std::thread thread_;
  int port_ = 0;
  Seen seen_;
};

TEST_F(UploadSpool, AFilePartIsSpooledForTheHandlerAndRemovedAfterwards) {
  httplib::Client cli("127.0.0.1", port_);
  std::string content = "%PDF" + std::string(3 << 20, 'z');
  auto res = Post(cli, "/up", content);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "ok");
  // spool_ ends in a slash, so its parent_path is the directory itself; equality means the file
  // lies directly in it.
  EXPECT_EQ(fs::path(seen_.spoolPath).parent_path(), fs::path(spool_).parent_path());
  EXPECT_TRUE(seen_.existed);
  EXPECT_EQ(seen_.size, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(seen_.head, "%PDF");
  EXPECT_EQ(seen_.filename, "a b.pdf");
  EXPECT_EQ(seen_.type, "application/pdf");
  EXPECT_EQ(seen_.note, "hello");  // text fields stay readable
  EXPECT_TRUE(SpoolEmpty());
}

TEST_F(UploadSpool, ACappedRouteRefusesAFileOverItsCapAndKeepsTheConnection) {
  httplib::Client cli("127.0.0.1", port_);
  cli.set_keep_alive(true);
  struct Case {
    std::size_t size;
    // The cap is inclusive and counts the file's bytes, not the larger multipart body: 1000
    // passes, 1001 is refused. The final 10 shows that the client can still upload after two
    // refusals.
    const char* answer;
  } cases[] = {{1000, "ok"}, {1001, "too large"}, {200000, "too large"}, {10, "ok"}};
  for (const auto& c : cases) {
    // Without this reset, the size from an earlier accepted upload would hide that the handler was
    // skipped.
    seen_ = {};
    auto res = Post(cli, "/capped", std::string(c.size, 'x'));
    ASSERT_TRUE(res) << c.size;
    EXPECT_EQ(res->body, c.answer) << c.size;
    EXPECT_EQ(seen_.size, std::string(c.answer) == "ok" ? static_cast<std::int64_t>(c.size) : -1)
        << c.size;
    EXPECT_TRUE(SpoolEmpty()) << c.size;
  }
  // The other routes have no cap of their own.
  auto res = Post(cli, "/up", std::string(5000, 'x'));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "ok");
}

}  // namespace
