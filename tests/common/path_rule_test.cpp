// The file rules of the common endpoints without HTTP: the lexical path rule, the resolution on
// disk with symbolic links, the project root and opening the help document.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/service/common/utils_service.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
namespace svc = kv::service::common;

// Checks path handling by calling the service functions directly. The lexical table feeds
// NormaliseClientPath plain text and needs no files. The CommonResolve tests build a small tree
// with symbolic links and send names through Resolve, whose ClientFile result goes on to
// FileExists or RemoveFile. The root and help tests take folders and the executable's path as
// arguments, and a recording FakeRunner stands in for starting a process. Refusals come back as
// values: nullopt, or a message where an empty string means success.
struct LexicalCase {
  const char* name;
  std::string input;
  std::optional<std::string> cleaned;  // nullopt: refused
};

// The first element left after cleaning decides. "upFiles/x/../a.jpg" collapses to "upFiles/a.jpg"
// and passes, while "upFiles/../application.yaml" collapses to "application.yaml" and is refused.
// A rooted "/../" has nothing above it to climb to, so it is dropped, but the relative "../" stays
// and fails. One leading "/api/" is taken off, not two.
TEST(CommonPathRule, CleansAndAcceptsOnlyTheTwoFolders) {
  // The NUL row needs its explicit length: 13 characters, the NUL and 8 more make 22. Built from
  // the literal alone, the string would end at the NUL and read as the acceptable "upFiles/a.jpg".
  const std::vector<LexicalCase> cases = {
      {"leading slash", "/upFiles/person/a.jpg", "upFiles/person/a.jpg"},
      {"no slash", "tempPic/t.png", "tempPic/t.png"},
      {"bare folder", "upFiles", "upFiles"},
      {"bare folder with slash", "/tempPic/", "tempPic"},
      {"backslashes", "upFiles\\person\\a.jpg", "upFiles/person/a.jpg"},
      {"mixed separators", "\\upFiles/person\\a.jpg", "upFiles/person/a.jpg"},
      {"double separators", "upFiles//person///a.jpg", "upFiles/person/a.jpg"},
      {"dot elements", "./upFiles/./person/.", "upFiles/person"},
      {"rooted dotdot dropped", "/../upFiles/a.jpg", "upFiles/a.jpg"},
      {"dotdot inside", "upFiles/x/../a.jpg", "upFiles/a.jpg"},
      {"api form of a picture", "/api/tempPic/t.png", "tempPic/t.png"},
      {"api form of an upload", "/api/upFiles/avatar/u.png", "upFiles/avatar/u.png"},
      {"api form with backslashes", "\\api\\upFiles\\a.jpg", "upFiles/a.jpg"},
      {"backup dump", "/upFiles/backup/db.sql", "upFiles/backup/db.sql"},
      {"out of the folder", "upFiles/../application.yaml", std::nullopt},
      {"backslash climb", "upFiles\\..\\..\\etc\\passwd", std::nullopt},
      {"climb from tempPic", "tempPic/../../x.txt", std::nullopt},
      {"relative dotdot kept", "../upFiles/a.jpg", std::nullopt},
      {"network share", "//server/upFiles/a.jpg", std::nullopt},
      {"network share backslashes", "\\\\server\\upFiles\\a.jpg", std::nullopt},
      {"share with folder name", "//upFiles/a.jpg", std::nullopt},
      {"drive letter", "C:/upFiles/a.jpg", std::nullopt},
      {"drive letter backslash", "d:\\upFiles\\a.jpg", std::nullopt},
      {"drive letter relative", "C:upFiles/a.jpg", std::nullopt},
      {"capitals", "UPFILES/a.jpg", std::nullopt},
      {"longer first element", "upFilesX/a.jpg", std::nullopt},
      {"prefix only", "upFile/a.jpg", std::nullopt},
      {"other folder", "/etc/passwd", std::nullopt},
      {"api alone", "/api/", std::nullopt},
      {"api twice", "/api/api/upFiles/a.jpg", std::nullopt},
      {"api below the folder only", "/upFiles/api/a.jpg", "upFiles/api/a.jpg"},
      {"only separators", "///", std::nullopt},
      {"empty", "", std::nullopt},
      {"nul byte", std::string("upFiles/a.jpg\0/../../x", 22), std::nullopt},
  };
  for (const auto& c : cases) {
    // Both sides are optionals, so a refusal matches only nullopt, not an empty string. EXPECT
    // lets the remaining rows run after a mismatch, and the row name tells which one failed.
    EXPECT_EQ(svc::NormaliseClientPath(c.input), c.cleaned) << c.name << ": " << c.input;
  }
}

class CommonResolve : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(dir_.path());
    Write(root_ / "upFiles/person/a.jpg", "abc");
    Write(root_ / "upFiles/backup/db.sql", "dump");
    Write(root_ / "tempPic/t.png", "png");
    Write(root_ / "secret.txt", "secret");
    // A relative link target counts from the folder that holds the link, so this one reaches
    // secret.txt in the root, outside upFiles.
    fs::create_symlink("../secret.txt", root_ / "upFiles/link.txt");
    // This link points at the root itself, so names below it can reach secret.txt and even the
    // other permitted folder.
    fs::create_directory_symlink(root_, root_ / "upFiles/outdir");
    fs::create_symlink("person/a.jpg", root_ / "upFiles/inner.jpg");
    // The name of this link says nothing of a backup; only following it leads into upFiles/backup.
    fs::create_symlink("backup/db.sql", root_ / "upFiles/dump.sql");
    fs::create_symlink("../upFiles/person/a.jpg", root_ / "tempPic/cross.jpg");
  }
  static void Write(const fs::path& p, const std::string& text) {
    // The parents must exist first, because ofstream creates a file but no folders. The temporary
    // stream closes at the end of its statement, so the text is on disk before the next step.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  svc::ClientFile Resolve(const std::string& name) const {
    return svc::ResolveClientFile(name, root_.string());
  }
  kvtest::TempDir dir_;
  fs::path root_;
};

TEST_F(CommonResolve, ResolvesInsideTheFolderOnDisk) {
  auto f = Resolve("/api/upFiles/person/a.jpg");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.path, "upFiles/person/a.jpg");
  // The expected side is made canonical too, since the temporary folder may itself be reached
  // through a link.
  EXPECT_EQ(f.real, fs::canonical(root_ / "upFiles/person/a.jpg").string());
  EXPECT_FALSE(f.backup);

  auto inner = Resolve("upFiles/inner.jpg");
  ASSERT_EQ(inner.error, "");
  // A link that stays inside its folder is followed: real names the target, not the link.
  EXPECT_EQ(inner.real, f.real);

  // A file that is not there passes the rule; the endpoints tell it apart.
  auto missing = Resolve("tempPic/none.png");
  ASSERT_EQ(missing.error, "");
  EXPECT_FALSE(svc::FileExists(missing.real));
}

TEST_F(CommonResolve, RefusesLinksLeadingOut) {
  // Ending in a permitted folder is not enough. "upFiles/outdir/tempPic/t.png" and
  // "tempPic/cross.jpg" both land in one, but not in the folder their own name starts with.
  for (const char* name : {"upFiles/link.txt", "upFiles/outdir/secret.txt",
                           "upFiles/outdir/tempPic/t.png", "tempPic/cross.jpg"}) {
    EXPECT_EQ(Resolve(name).error, "非法文件路径") << name;
  }
  EXPECT_EQ(Resolve("").error, "文件名不能为空");
}

TEST_F(CommonResolve, MarksTheBackupFolderByNameAndByLink) {
  EXPECT_TRUE(Resolve("/upFiles/backup/db.sql").backup);
  EXPECT_TRUE(Resolve("upFiles\\backup").backup);
  // Here the flag comes from the resolved location, as the requested name has no backup element.
  EXPECT_TRUE(Resolve("upFiles/dump.sql").backup);
  // The element is compared whole: "backupX" merely begins with "backup" and stays unmarked,
  // although no such file exists.
  EXPECT_FALSE(Resolve("upFiles/backupX/db.sql").backup);
  EXPECT_FALSE(Resolve("upFiles").backup);
}

TEST_F(CommonResolve, RemovesFilesButNeverFolders) {
  auto file = Resolve("upFiles/person/a.jpg");
  EXPECT_EQ(svc::RemoveFile(file), "");
  EXPECT_FALSE(fs::exists(root_ / "upFiles/person/a.jpg"));
  // The same resolved value is used again, so RemoveFile has to look at the disk at the time of
  // the call.
  EXPECT_EQ(svc::RemoveFile(file), "文件不存在");

  // The person folder is empty by now, so a plain remove would succeed on it. The refusal must
  // come from its being a folder.
  EXPECT_EQ(svc::RemoveFile(Resolve("upFiles/person")), "删除文件失败");
  EXPECT_TRUE(fs::is_directory(root_ / "upFiles/person"));
  EXPECT_EQ(svc::RemoveFile(Resolve("upFiles")), "删除文件失败");
  EXPECT_TRUE(fs::is_directory(root_ / "upFiles"));
}

TEST(CommonProjectRoot, PrefersTheWorkingFolderThenTheExecutablesFolder) {
  kvtest::TempDir work, exe, bare;
  fs::create_directory(fs::path(work.path()) / "upFiles");
  fs::create_directory(fs::path(exe.path()) / "upFiles");
  const std::string exePath = (fs::path(exe.path()) / "kvrsda").string();
  const std::string bareExe = (fs::path(bare.path()) / "kvrsda").string();

  EXPECT_EQ(svc::ProjectRootOf(work.path(), exePath), work.path());
  EXPECT_EQ(svc::ProjectRootOf(bare.path(), exePath), exe.path());
  // With no upload folder in either place, the working folder is the fallback.
  EXPECT_EQ(svc::ProjectRootOf(bare.path(), bareExe), bare.path());
  // The executable's path is needed only when the working folder has no upload folder.
  EXPECT_EQ(svc::ProjectRootOf(work.path(), std::nullopt), work.path());
  // Without the executable's path the second place cannot be checked, so there is no answer rather
  // than the fallback.
  EXPECT_EQ(svc::ProjectRootOf(bare.path(), std::nullopt), std::nullopt);
  // An unknown working folder ends the search, even though the executable's folder would qualify.
  EXPECT_EQ(svc::ProjectRootOf(std::nullopt, exePath), std::nullopt);
}

// Starts nothing: it keeps each argument list given to Start and answers with a pid, or with the
// text in fail when that is set.
class FakeRunner : public kv::platform::ProcessRunner {
 public:
  kv::platform::CommandResult Run(const std::vector<std::string>&) override { return {}; }
  kv::platform::StartResult Start(const std::vector<std::string>& argv,
                                  const kv::platform::StartOptions&) override {
    // Recorded before the outcome is chosen, so a failing start leaves its arguments here as well.
    started.push_back(argv);
    kv::platform::StartResult r;
    if (fail.empty()) {
      r.pid = 4242;
    } else {
      r.error = fail;
    }
    return r;
  }
  std::vector<std::vector<std::string>> started;
  std::string fail;
};

TEST(CommonHelpPdf, OpensTheDocumentBesideTheExecutableWithoutAShell) {
  kvtest::TempDir dir;
  const std::string exe = (fs::path(dir.path()) / "kvrsda").string();
  const std::string doc = (fs::path(dir.path()) / "help.pdf").string();
  FakeRunner runner;

  EXPECT_EQ(svc::OpenHelpPdf(std::nullopt, runner), "获取程序路径失败");
  EXPECT_EQ(svc::OpenHelpPdf(exe, runner), "帮助文件不存在：help.pdf");
  fs::create_directory(doc);  // a folder of that name is no document
  EXPECT_EQ(svc::OpenHelpPdf(exe, runner), "帮助文件不存在：help.pdf");
  // None of the three refusals above may have reached the runner.
  EXPECT_TRUE(runner.started.empty());
  // The folder has to go first, because ofstream cannot open a path that is a directory.
  fs::remove(doc);

  std::ofstream(doc) << "%PDF-1.4";
  EXPECT_EQ(svc::OpenHelpPdf(exe, runner), "");
  ASSERT_EQ(runner.started.size(), 1u);
  // Program and path are separate arguments, so a space in the path would not split it.
  EXPECT_EQ(runner.started[0], (std::vector<std::string>{"xdg-open", doc}));

  runner.fail = "exec: \"xdg-open\": executable file not found";
  EXPECT_EQ(svc::OpenHelpPdf(exe, runner),
            "打开帮助文件失败：exec: \"xdg-open\": executable file not found");
}

}  // namespace
