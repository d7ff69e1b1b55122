#include "config/config.h"

#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "config/redis_key.h"
#include "platform/console_log.h"

namespace kv::config {

Config Data;

namespace {

namespace fs = std::filesystem;

[[noreturn]] void TypeError(const YAML::Node& n, const char* want) {
  std::ostringstream os;
  os << "yaml: line " << (n.Mark().line + 1) << ": cannot unmarshal "
     << (n.IsScalar() ? "!!str `" + n.Scalar() + "`" : std::string(n.IsMap() ? "!!map" : "!!seq"))
     << " into " << want;
  throw std::runtime_error(os.str());
}

// A plain (unquoted) scalar; quoted text where a number or truth value is expected is a type
// error, as the decoder would refuse it.
bool Plain(const YAML::Node& n) { return n.IsScalar() && n.Tag() != "!"; }

void Read(const YAML::Node& n, std::string& out) {
  if (!n || n.IsNull()) return;
  if (!n.IsScalar()) TypeError(n, "string");
  out = n.Scalar();
}

void Read(const YAML::Node& n, int& out) {
  if (!n || n.IsNull()) return;
  if (!Plain(n)) TypeError(n, "int");
  const std::string& s = n.Scalar();
  try {
    std::size_t used = 0;
    long long v = std::stoll(s, &used, 0);
    if (used != s.size() || v < INT32_MIN || v > INT32_MAX) TypeError(n, "int");
    out = static_cast<int>(v);
  } catch (const std::logic_error&) {
    TypeError(n, "int");
  }
}

void Read(const YAML::Node& n, bool& out) {
  if (!n || n.IsNull()) return;
  if (!Plain(n)) TypeError(n, "bool");
  const std::string& s = n.Scalar();
  if (s == "true" || s == "True" || s == "TRUE") {
    out = true;
  } else if (s == "false" || s == "False" || s == "FALSE") {
    out = false;
  } else {
    TypeError(n, "bool");
  }
}

void Read(const YAML::Node& n, std::vector<std::string>& out) {
  if (!n || n.IsNull()) return;
  if (!n.IsSequence()) TypeError(n, "[]string");
  out.clear();
  for (const auto& item : n) {
    std::string s;
    Read(item, s);
    out.push_back(s);
  }
}

YAML::Node Section(const YAML::Node& root, const char* key) {
  YAML::Node n = root[key];
  if (n && !n.IsNull() && !n.IsMap()) TypeError(n, std::string("config.").append(key).c_str());
  return n;
}

}  // namespace

Config Parse(const std::string& yamlText) {
  YAML::Node root;
  try {
    root = YAML::Load(yamlText);
  } catch (const YAML::Exception& e) {
    throw std::runtime_error(std::string("yaml: ") + e.what());
  }
  if (!root || root.IsNull()) throw std::runtime_error("配置文件为空");
  if (!root.IsMap()) TypeError(root, "config.Config");

  Config c;
  try {
    if (auto k = Section(root, "kvsoft")) {
      Read(k["name"], c.kvsoft.name);
      Read(k["version"], c.kvsoft.version);
      Read(k["copyright"], c.kvsoft.copyright);
      Read(k["domain"], c.kvsoft.domain);
      Read(k["ssl"], c.kvsoft.ssl);
      Read(k["upFilesPath"], c.kvsoft.upFilesPath);
      Read(k["tempPath"], c.kvsoft.tempPath);
      Read(k["tempPicPath"], c.kvsoft.tempPicPath);
    }
    if (auto s = Section(root, "server")) {
      Read(s["host"], c.server.host);
      Read(s["port"], c.server.port);
      Read(s["mode"], c.server.mode);
      Read(s["maxConnsPerClient"], c.server.maxConnsPerClient);
      Read(s["trustedProxies"], c.server.trustedProxies);
    }
    if (auto m = Section(root, "mysql")) {
      Read(m["host"], c.mysql.host);
      Read(m["port"], c.mysql.port);
      Read(m["database"], c.mysql.database);
      Read(m["username"], c.mysql.username);
      Read(m["password"], c.mysql.password);
      Read(m["charset"], c.mysql.charset);
      Read(m["maxIdleConns"], c.mysql.maxIdleConns);
      Read(m["maxOpenConns"], c.mysql.maxOpenConns);
    }
    if (auto r = Section(root, "redis")) {
      Read(r["host"], c.redis.host);
      Read(r["port"], c.redis.port);
      Read(r["database"], c.redis.database);
      Read(r["password"], c.redis.password);
    }
    if (auto t = Section(root, "token")) {
      Read(t["header"], c.token.header);
      Read(t["secret"], c.token.secret);
      Read(t["expireTime"], c.token.expireTime);
    }
    if (auto u = Section(root, "user")) {
      YAML::Node p = u["password"];
      if (p && !p.IsNull()) {
        if (!p.IsMap()) TypeError(p, "config.Password");
        Read(p["maxRetryCount"], c.user.password.maxRetryCount);
        Read(p["lockTime"], c.user.password.lockTime);
      }
      Read(u["importPassword"], c.user.importPassword);
    }
    if (auto s = Section(root, "services")) {
      Read(s["publicIpUrls"], c.services.publicIpUrls);
      Read(s["geoUrls"], c.services.geoUrls);
      Read(s["geoApiKey"], c.services.geoApiKey);
    }
  } catch (const YAML::Exception& e) {
    throw std::runtime_error(std::string("yaml: ") + e.what());
  }
  return c;
}

std::string Load(const std::string& exeDir, const std::string& workDir) {
  const std::string candidates[2] = {(fs::path(exeDir) / "application.yaml").string(),
                                     (fs::path(workDir) / "application.yaml").string()};
  std::string path;
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::symlink_status(c, ec).type() != fs::file_type::not_found && !ec) {
      path = c;
      break;
    }
  }
  if (path.empty()) {
    return "无法找到配置文件 application.yaml（已尝试: " + candidates[0] + " , " + candidates[1] + "）";
  }
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    return "无法读取配置文件 " + path + ": read " + path + ": is a directory";
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "无法读取配置文件 " + path + ": " + std::strerror(errno);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return "无法读取配置文件 " + path + ": " + std::strerror(errno);
  try {
    Data = Parse(text.str());
  } catch (const std::exception& e) {
    return std::string("解析配置文件失败: ") + e.what();
  }
  rediskey::Build(Data.kvsoft.name);
  return "";
}

void LoadOrExit() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    console::Print("获取程序路径失败: " + ec.message());
    std::exit(2);
  }
  fs::path work = fs::current_path(ec);
  std::string err = Load(exe.parent_path().string(), ec ? "." : work.string());
  if (!err.empty()) {
    console::Print(err);
    std::exit(2);
  }
}

}  // namespace kv::config
