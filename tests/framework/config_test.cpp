// Loading application.yaml.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/config.h"
#include "config/redis_key.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using kv::config::Parse;

// Checks how YAML text becomes settings, first through Parse on literals and then through Load on
// files in temporary folders. Parse throws on bad input, while Load returns the failure as text
// and an empty text on success. A successful Load replaces the process-wide Data and the Redis
// keys derived from its name, so the last test has to put both back.
TEST(Config, ReadsKnownKeysAndIgnoresOthers) {
  auto c = Parse(R"(
kvsoft: {name: kv, ssl: true, upFilesPath: upFiles/, extra: 1}
server: {port: 8080, mode: release}
mysql: {host: 127.0.0.1, port: 3306, maxOpenConns: 20}
redis: {host: 127.0.0.1, port: 6379}
token: {header: Authorization, secret: s, expireTime: 30}
user: {password: {maxRetryCount: 5, lockTime: 10}}
unknown: {deep: [1, 2]}
)");
  EXPECT_EQ(c.kvsoft.name, "kv");
  EXPECT_TRUE(c.kvsoft.ssl);
  EXPECT_EQ(c.server.port, 8080);
  EXPECT_EQ(c.mysql.maxOpenConns, 20);
  EXPECT_EQ(c.redis.password, "");  // missing keys hold zero values
  EXPECT_EQ(c.mysql.maxIdleConns, 0);
  EXPECT_EQ(c.user.password.lockTime, 10);
  EXPECT_TRUE(c.services.publicIpUrls.empty());
}

TEST(Config, TypeErrorsAreReported) {
  // Types are not coerced: a quoted "8080" is a string and is refused as a port. A root that is a
  // list fails as well.
  for (const char* text : {"server: {port: abc}", "server: {port: \"8080\"}", "kvsoft: {ssl: yes please}",
                           "server: [1, 2]", "kvsoft: {name: [a]}", "a: b: c", "- just\n- a list"}) {
    EXPECT_THROW(Parse(text), std::runtime_error) << text;
  }
  // A text without any document is an error, unlike a map that merely lacks keys.
  EXPECT_THROW(Parse(""), std::runtime_error);
  EXPECT_THROW(Parse("# only a comment\n"), std::runtime_error);
}

TEST(Config, CandidatesAndMessages) {
  kvtest::TempDir exe, work;
  // Neither exists: both paths named.
  std::string err = kv::config::Load(exe.path(), work.path());
  EXPECT_EQ(err, "无法找到配置文件 application.yaml（已尝试: " + exe.path() +
                     "/application.yaml , " + work.path() + "/application.yaml）");
  // The working folder's file is used when none lies beside the executable.
  std::ofstream(work.path() + "/application.yaml") << "kvsoft: {name: work}\n";
  EXPECT_EQ(kv::config::Load(exe.path(), work.path()), "");
  EXPECT_EQ(kv::config::Data.kvsoft.name, "work");
  EXPECT_EQ(kv::rediskey::UserTokenKey, "work:user:token:");
  // A folder of that name beside the executable is taken, and reading it fails.
  fs::create_directory(exe.path() + "/application.yaml");
  err = kv::config::Load(exe.path(), work.path());
  // rfind with position 0 tests for a prefix; the reason after it is left open.
  EXPECT_EQ(err.rfind("无法读取配置文件 " + exe.path() + "/application.yaml: ", 0), 0u) << err;
  // The folder has to go first, or the stream below could not create a file under the same name.
  fs::remove(exe.path() + "/application.yaml");
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it.
  std::ofstream(exe.path() + "/application.yaml") << "server: {port: x}\n";
  err = kv::config::Load(exe.path(), work.path());
  EXPECT_EQ(err.rfind("解析配置文件失败: ", 0), 0u) << err;
  // Opening the file again truncates it, which removes the bad port. An empty name is accepted and
  // leaves the key starting with its colon.
  std::ofstream(exe.path() + "/application.yaml") << "kvsoft: {name: ''}\n";
  EXPECT_EQ(kv::config::Load(exe.path(), work.path()), "");
  EXPECT_EQ(kv::rediskey::UserTokenKey, ":user:token:");
  // Restore the harness configuration for later tests in this binary.
  kv::config::Data = kvtest::Env::Get().Config();
  // Assigning Data does not touch the keys, so they are rebuilt from the restored name.
  kv::rediskey::Build(kv::config::Data.kvsoft.name);
}
