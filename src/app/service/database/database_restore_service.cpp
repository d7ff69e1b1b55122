#include "app/service/database/database_restore_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

#include "app/service/database/database_backup_service.h"
#include "app/service/database/mysql_client.h"
#include "config/config.h"
#include "framework/dal/bootstrap.h"
#include "framework/dal/db.h"
#include "framework/web/static_files.h"
#include "platform/unique_fd.h"

namespace kv::service::database {

namespace fs = std::filesystem;

namespace {

std::mutex& HookLock() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& HookSlot() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// A name as an SQL identifier: back-quoted, a back quote doubled.
std::string Quote(const std::string& name) {
  std::string q = "`";
  for (char ch : name) {
    q += ch;
    if (ch == '`') q += '`';
  }
  return q + "`";
}

// A character set or collation name as the server reports it: letters, digits, "_".
bool IsPlainWord(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool StartsWithWord(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
}

// One identifier at the start of `s`, back-quoted or bare; consumed from `s`.
std::optional<std::string> Identifier(std::string_view& s) {
  std::string name;
  if (!s.empty() && s[0] == '`') {
    std::size_t i = 1;
    for (; i < s.size(); ++i) {
      if (s[i] != '`') {
        name += s[i];
      } else if (i + 1 < s.size() && s[i + 1] == '`') {
        name += '`';
        ++i;
      } else {
        break;
      }
    }
    if (i >= s.size()) return std::nullopt;  // no closing quote on the line
    s.remove_prefix(i + 1);
    return name;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (!(std::isalnum(c) || c == '_' || c == '$' || c >= 0x80)) break;
    ++i;
  }
  if (i == 0) return std::nullopt;
  name = std::string(s.substr(0, i));
  s.remove_prefix(i);
  return name;
}

// The table a line's start creates, if it is a CREATE TABLE statement.
std::optional<std::string> CreatedTable(std::string_view line) {
  if (!StartsWithWord(line, "create table")) return std::nullopt;
  line.remove_prefix(12);
  if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return std::nullopt;
  SkipBlanks(line);
  if (StartsWithWord(line, "if not exists")) {
    line.remove_prefix(13);
    SkipBlanks(line);
  }
  auto name = Identifier(line);
  if (name && !line.empty() && line[0] == '.') {  // database.table
    line.remove_prefix(1);
    name = Identifier(line);
  }
  return name;
}

// The base tables and views of a database, by name.
std::set<std::string> TablesOf(dal::Db& db, const std::string& database) {
  std::set<std::string> names;
  dal::ResultSet rs = db.Query(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = ?",
      dal::Args(database));
  for (const auto& row : rs.rows) {
    if (!row.empty() && row[0]) names.insert(*row[0]);
  }
  return names;
}

// A fresh, empty staging database with the live one's character set and collation.
void CreateStaging(dal::Db& db, const std::string& live, const std::string& staging) {
  db.Exec("DROP DATABASE IF EXISTS " + Quote(staging));
  std::string create = "CREATE DATABASE " + Quote(staging);
  dal::ResultSet rs = db.Query(
      "SELECT default_character_set_name, default_collation_name FROM information_schema.schemata "
      "WHERE schema_name = ?",
      dal::Args(live));
  if (!rs.empty() && rs.rows[0].size() == 2) {
    std::string charset = rs.rows[0][0].value_or(""), collation = rs.rows[0][1].value_or("");
    if (IsPlainWord(charset) && IsPlainWord(collation)) {
      create += " CHARACTER SET " + charset + " COLLATE " + collation;
    }
  }
  db.Exec(create);
}

// Drops the staging database; a failure leaves it for the next start.
void DropStaging(dal::Db& db, const std::string& staging) {
  try {
    db.Exec("DROP DATABASE IF EXISTS " + Quote(staging));
  } catch (const dal::DbError&) {
  }
}

// One RENAME TABLE that puts every staging table in place of the live one of its name and the
// live one into the staging database, through a spare name there; nothing when none loaded.
void SwapIn(dal::Db& db, const std::string& live, const std::string& staging) {
  std::set<std::string> loaded = TablesOf(db, staging);
  if (loaded.empty()) return;
  std::set<std::string> current = TablesOf(db, live);
  std::string sql = "RENAME TABLE ";
  int spare = 0;
  bool first = true;
  for (const std::string& t : loaded) {
    std::string in = Quote(staging) + "." + Quote(t), out = Quote(live) + "." + Quote(t);
    if (!first) sql += ", ";
    first = false;
    if (!current.count(t)) {
      sql += in + " TO " + out;
      continue;
    }
    std::string spareName;
    do {
      spareName = "kv_replaced_" + std::to_string(spare++);
    } while (loaded.count(spareName));
    std::string aside = Quote(staging) + "." + Quote(spareName);
    sql += out + " TO " + aside + ", " + in + " TO " + out + ", " + aside + " TO " + in;
  }
  db.Exec(sql);
}

}  // namespace

bool IsBackupFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  fs::path joined = (fs::path(kBackupDir) / name).lexically_normal();
  return joined.parent_path() == fs::path(kBackupDir).lexically_normal();
}

std::string StagingDatabaseName(const std::string& database) {
  std::string name = database + "_restore";
  if (name.size() <= 64) return name;
  // Cut the configured name on a character boundary, keeping the suffix.
  std::size_t keep = 64 - std::string("_restore").size();
  while (keep > 0 && (static_cast<unsigned char>(database[keep]) & 0xC0) == 0x80) --keep;
  return database.substr(0, keep) + "_restore";
}

std::vector<std::string> TablesCreatedBy(const std::string& path, std::string* error) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = FileErrorText("open", path, errno);
    return out;
  }
  // Only the first bytes of lines that may begin a CREATE TABLE are kept: dump lines of rows
  // can be long.
  std::string head;
  bool atStart = true, collecting = false;
  auto finish = [&] {
    if (collecting) {
      if (auto t = CreatedTable(head)) out.push_back(*t);
    }
    head.clear();
    collecting = false;
  };
  char buf[64 * 1024];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) {
      char ch = buf[i];
      if (ch == '\n') {
        finish();
        atStart = true;
        continue;
      }
      if (atStart) {
        collecting = ch == 'C' || ch == 'c';
        atStart = false;
      }
      if (collecting && head.size() < 512) head += ch;
    }
    if (in.eof()) break;
  }
  if (in.bad()) {
    *error = FileErrorText("read", path, errno);
    return {};
  }
  finish();
  error->clear();
  return out;
}

void SetBeforeSwapHook(std::function<void(const std::string& staging)> hook) {
  std::lock_guard<std::mutex> g(HookLock());
  HookSlot() = std::move(hook);
}

std::string DatabaseRestoreService::RestoreDatabase(const std::string& name) {
  const std::string missing = "备份文件不存在: " + name;
  if (!IsBackupFileName(name)) return missing;
  // As the download route reads files: links resolved, and the result still inside the folder.
  std::string path = web::ResolveInside(kBackupDir, name);
  if (path.empty()) return missing;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno == ENOENT) return missing;

  dal::ClientPath client = dal::FindMysqlClientPath("mysql");
  if (!client.ok()) return "定位 mysql 失败：" + client.error;

  // Without waiting for a writer, should a pipe have taken the file's place since.
  platform::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) return "打开备份文件失败: " + FileErrorText("open", path, errno);
  const int in = file.Get();
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return missing;
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);

  std::lock_guard<std::mutex> serial(MaintenanceMutex());
  std::string readError;
  std::vector<std::string> expected = TablesCreatedBy(path, &readError);
  if (!readError.empty()) return "打开备份文件失败: " + readError;

  dal::Db& db = dal::DB();
  const std::string live = config::Data.mysql.database;
  const std::string staging = StagingDatabaseName(live);
  try {
    CreateStaging(db, live, staging);
  } catch (const dal::DbError& e) {
    return std::string("执行恢复命令失败: ") + e.what();
  }

  config::Mysql into = config::Data.mysql;
  into.database = staging;
  std::string err = RunMysqlClient(into, client.path, {"--sandbox"}, in, -1);
  try {
    if (err.empty()) {
      std::set<std::string> loaded = TablesOf(db, staging);
      for (const std::string& t : expected) {
        if (!loaded.count(t)) {
          err = "数据表 " + t + " 未能载入";
          break;
        }
      }
    }
    if (err.empty()) {
      std::function<void(const std::string&)> hook;
      {
        std::lock_guard<std::mutex> g(HookLock());
        hook = HookSlot();
      }
      if (hook) hook(staging);
      SwapIn(db, live, staging);
    }
  } catch (const dal::DbError& e) {
    err = e.what();
  }
  DropStaging(db, staging);
  return err.empty() ? "" : "执行恢复命令失败: " + err;
}

}  // namespace kv::service::database
