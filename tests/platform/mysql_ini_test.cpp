// The two my.ini rewrites: the start-up's (key at the line start, replaced whole) and the
// bootstrap's (blanks kept, value replaced).

#include "platform/mysql_ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/console_log.h"
#include "platform/private_server_fixture.h"
#include "platform/private_servers.h"

namespace {

using kv::dal::ReplaceIniLines;
using kv::dal::RewriteIniValue;

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

TEST(ReplaceIniLines, RewritesOnlyLinesWithTheKeyAtTheStart) {
  const std::vector<Case> cases = {
      {"no blanks", "basedir=C:\\old\nport=3307\n", "basedir = /rt/MySql\nport=3307\n"},
      {"blanks around =", "basedir \t=  x\n", "basedir = /rt/MySql\n"},
      {"leading blanks untouched", "  basedir = C:\\old\n", "  basedir = C:\\old\n"},
      {"case counts", "BaseDir=x\n", "BaseDir=x\n"},
      {"longer key is another key", "basedir_x=1\nbasedirs=2\n", "basedir_x=1\nbasedirs=2\n"},
      {"no = is no match", "basedir\n", "basedir\n"},
      {"CRLF: rewritten line loses CR, others keep it",
       "[mysqld]\r\nbasedir=C:\\old\r\nport=3307\r\n",
       "[mysqld]\r\nbasedir = /rt/MySql\nport=3307\r\n"},
      // The blanks between key and "=" stay within their line: "basedir" alone and "=x" on the
      // next line are two lines that both survive.
      {"blanks never reach into the next line", "basedir\n=x\nport=1\n", "basedir\n=x\nport=1\n"},
      {"last line without line feed", "port=1\nbasedir=x", "port=1\nbasedir = /rt/MySql"},
      {"every matching line", "basedir=a\n#\nbasedir=b\n",
       "basedir = /rt/MySql\n#\nbasedir = /rt/MySql\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceIniLines(c.in, "basedir", "/rt/MySql"), c.want) << c.name;
  }
}

TEST(RewriteIniValue, KeepsKeyBlanksAndEqualsOfThatLineOnly) {
  const std::vector<Case> cases = {
      {"no blanks", "basedir=C:\\old\n", "basedir=/new\n"},
      {"blanks before key and around = kept", "  basedir  =  C:\\old\n", "  basedir  =  /new\n"},
      {"tabs kept", "\tbasedir\t=\tx\n", "\tbasedir\t=\t/new\n"},
      {"CRLF: rewritten line loses CR", "basedir = x\r\nport=1\r\n", "basedir = /new\nport=1\r\n"},
      // An empty value: the blanks after "=" may not swallow the line feed and the next line.
      {"empty value keeps the next line", "basedir =\nport=3307\n", "basedir =/new\nport=3307\n"},
      {"empty value with CRLF keeps the next line", "basedir =\r\nport=3307\r\n",
       "basedir =/new\nport=3307\r\n"},
      {"blank lines before the key survive", "\n\nbasedir=x\n", "\n\nbasedir=/new\n"},
      {"other keys untouched", "datadir=x\nbasedirx=y\n", "datadir=x\nbasedirx=y\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RewriteIniValue(c.in, "basedir", "/new"), c.want) << c.name;
  }
}

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvhost::MakeTempDir("kvini"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Sets the file's modification time far into the past, to see whether it is written.
  void Age(const std::string& path) {
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  long MTime(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
  }
  std::string dir_;
};

TEST_F(IniFile, EnsureRewritesBothKeysWithSlashesAndSkipsUnchangedFiles) {
  std::string mysqlDir = dir_ + "/MySql";
  std::filesystem::create_directories(mysqlDir);
  std::string ini = mysqlDir + "/my.ini";
  kvhost::WriteFile(
      ini, "[mysqld]\r\nbasedir = C:\\kv\\MySql\r\n  datadir=C:\\kv\\MySql\\data\r\nport=3307\r\n");

  ASSERT_EQ(kv::dal::EnsureMysqlIni(ini, mysqlDir), "");
  EXPECT_EQ(kvhost::ReadFile(ini), "[mysqld]\r\nbasedir = " + mysqlDir + "\n  datadir=" + mysqlDir +
                                       "/data\nport=3307\r\n");

  // Already pointing at the folder: the file is left alone.
  Age(ini);
  ASSERT_EQ(kv::dal::EnsureMysqlIni(ini, mysqlDir), "");
  EXPECT_EQ(MTime(ini), 1000000000);

  // A folder written with backslashes gets forward slashes.
  ASSERT_EQ(kv::dal::EnsureMysqlIni(ini, "D:\\kv\\MySql"), "");
  std::string text = kvhost::ReadFile(ini);
  EXPECT_NE(text.find("basedir = D:/kv/MySql\n"), std::string::npos) << text;
  EXPECT_NE(text.find("datadir=D:/kv/MySql/data\n"), std::string::npos) << text;
}

TEST_F(IniFile, EnsureReportsAReadFailure) {
  std::string err = kv::dal::EnsureMysqlIni(dir_ + "/none/my.ini", dir_);
  EXPECT_NE(err.find(dir_ + "/none/my.ini"), std::string::npos) << err;
}

TEST_F(IniFile, PrepareMyIniRewritesUnderTheBaseAndReportsAMissingFile) {
  std::vector<std::string> lines;
  kv::console::SetSink([&](const std::string& l) { lines.push_back(l); });

  kv::platform::PrepareMyIni(dir_);  // no MySql folder yet
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("读取 my.ini 失败（MySQL 可能无法启动）：open " + dir_ + "/MySql/my.ini"),
            std::string::npos)
      << lines[0];

  std::filesystem::create_directories(dir_ + "/MySql");
  std::string ini = dir_ + "/MySql/my.ini";
  kvhost::WriteFile(ini, "basedir=" + dir_ + "/MySql\n  datadir=old\ndatadir = old\n");
  Age(ini);
  lines.clear();
  kv::platform::PrepareMyIni(dir_);
  kv::console::SetSink({});
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(kvhost::ReadFile(ini),
            "basedir = " + dir_ + "/MySql\n  datadir=old\ndatadir = " + dir_ + "/MySql/data\n");
  EXPECT_NE(MTime(ini), 1000000000);  // written back also when a line was already right
}

}  // namespace
