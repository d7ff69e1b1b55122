#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "config/config.h"
#include "support/api_support.h"

namespace dicttest {

namespace fs = std::filesystem;

kvtest::AppServer* DictionaryTest::app_ = nullptr;
std::string DictionaryTest::admin_;
std::string DictionaryTest::clerk_;

namespace {

const char* kTables[] = {"educational_set", "jobtitle_set",     "major_set",       "marriage_set",
                         "nation_set",      "political_set",    "position_set",    "professional_set",
                         "resignation_set", "trade_set",        "baseinfo",        "sys_oper_log"};

std::string SessionFor(std::int64_t userId, const std::string& userName) {
  std::string token = kvtest::TokenFor(userId, userName);
  if (token.empty()) throw std::runtime_error("cannot make a session for " + userName);
  return token;
}

httplib::Headers Auth(const std::string& token) {
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}

std::string Python(const std::string& args) {
  std::string cmd = "/usr/bin/python3 " + kvtest::SourceDir() + "/tests/dictionaries/workbook.py " + args;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), &::pclose);
  if (!p) throw std::runtime_error("cannot run " + cmd);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  if (::pclose(p.release()) != 0) throw std::runtime_error("failed: " + cmd);
  return out;
}

std::string Scratch(const std::string& name) {
  static const std::string dir = [] {
    fs::path d = fs::temp_directory_path() / ("kv-dict-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d.string();
  }();
  return dir + "/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

void DictionaryTest::SetUpTestSuite() {
  kvtest::Env::Get();
  kv::dal::DB().Exec(
      "INSERT IGNORE INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', "
      "'Clerk', '0')");
  app_ = new kvtest::AppServer();
  admin_ = SessionFor(1, "admin");
  clerk_ = SessionFor(2, "clerk");
}

void DictionaryTest::TearDownTestSuite() {
  delete app_;
  app_ = nullptr;
}

void DictionaryTest::SetUp() {
  kv::dal::DB().ExecScript("DROP TRIGGER IF EXISTS baseinfo_refuse");
  for (const char* t : kTables) kv::dal::DB().ExecScript(std::string("TRUNCATE TABLE `") + t + "`");
}

json DictionaryTest::Get(const std::string& path, const httplib::Params& query,
                         const std::string& token) {
  return kvtest::Json(app_->Client().Get("/api" + path, query, Auth(token)));
}

json DictionaryTest::Send(const std::string& method, const std::string& path,
                          const std::string& body, const std::string& token) {
  auto client = app_->Client();
  const std::string p = "/api" + path;
  const char* type = "application/json";
  if (method == "POST") return kvtest::Json(client.Post(p, Auth(token), body, type));
  if (method == "PUT") return kvtest::Json(client.Put(p, Auth(token), body, type));
  if (method == "DELETE") return kvtest::Json(client.Delete(p, Auth(token), body, type));
  return kvtest::Json(client.Get(p, Auth(token)));
}

httplib::Result DictionaryTest::PostForm(const std::string& path, const httplib::Params& form,
                                         const std::string& token) {
  return app_->Client().Post("/api" + path, Auth(token), form);
}

httplib::Result DictionaryTest::PostRaw(const std::string& path, const std::string& body,
                                        const std::string& contentType, const std::string& token) {
  return app_->Client().Post("/api" + path, Auth(token), body, contentType.c_str());
}

json DictionaryTest::Upload(const std::string& path, const std::string& bytes,
                            const std::string& field, const std::string& token) {
  httplib::MultipartFormDataItems items = {
      {field, bytes, "book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  return kvtest::Json(app_->Client().Post("/api" + path, Auth(token), items));
}

void DictionaryTest::Seed(const std::string& key, const std::vector<std::string>& texts) {
  for (const auto& t : texts)
    kv::dal::DB().Exec("INSERT INTO `" + key + "_set` (`" + key + "`) VALUES (?)", {t});
}

std::int64_t DictionaryTest::Person(const std::vector<std::pair<std::string, std::string>>& columns) {
  std::string cols, marks;
  kv::dal::Params ps;
  for (const auto& [c, v] : columns) {
    cols += (cols.empty() ? "`" : ",`") + c + "`";
    marks += marks.empty() ? "?" : ",?";
    ps.push_back(v);
  }
  auto r = kv::dal::DB().Exec("INSERT INTO baseinfo (" + cols + ") VALUES (" + marks + ")", ps);
  return static_cast<std::int64_t>(r.insertId);
}

std::vector<std::string> DictionaryTest::Texts(const std::string& key) {
  return kv::dal::Pluck(kv::dal::DB(), "SELECT `" + key + "` FROM `" + key + "_set` ORDER BY id");
}

std::vector<std::string> DictionaryTest::BaseInfoColumn(const std::string& column) {
  return kv::dal::Pluck(kv::dal::DB(), "SELECT `" + column + "` FROM baseinfo ORDER BY id");
}

std::vector<std::pair<std::string, int>> DictionaryTest::OperLog() {
  auto rs = kv::dal::DB().Query("SELECT title, business_type FROM sys_oper_log ORDER BY oper_id");
  std::vector<std::pair<std::string, int>> out;
  for (const auto& row : rs.rows) out.emplace_back(row[0].value_or(""), std::stoi(row[1].value_or("0")));
  return out;
}

std::vector<std::string> DictionaryTest::TempFiles() {
  std::vector<std::string> out;
  fs::path dir = fs::path(kvtest::Env::Get().WorkDir()) / kv::config::Data.kvsoft.tempPath;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

std::string DictionaryTest::Workbook(const json& cells) {
  static int n = 0;
  std::string spec = Scratch("spec" + std::to_string(++n) + ".json");
  std::string book = Scratch("book" + std::to_string(n) + ".xlsx");
  std::ofstream(spec) << cells.dump();
  Python("write " + spec + " " + book);
  return ReadFile(book);
}

std::string DictionaryTest::WithSheetXml(const std::string& book,
                                         const std::optional<std::string>& xml) {
  static int n = 0;
  std::string in = Scratch("whole" + std::to_string(++n) + ".xlsx");
  std::string part = Scratch("sheet" + std::to_string(n) + ".xml");
  std::string out = Scratch("altered" + std::to_string(n) + ".xlsx");
  std::ofstream(in, std::ios::binary) << book;
  if (xml) std::ofstream(part, std::ios::binary) << *xml;
  Python("sheet " + in + " " + (xml ? part : std::string("-")) + " " + out);
  return ReadFile(out);
}

json DictionaryTest::Widths(const std::string& bytes) {
  static int n = 0;
  std::string book = Scratch("export" + std::to_string(++n) + ".xlsx");
  std::ofstream(book, std::ios::binary) << bytes;
  return json::parse(Python("widths " + book));
}

std::vector<std::vector<std::string>> DictionaryTest::Rows(const std::string& bytes) {
  kv::excel::Sheet sheet;
  std::string err = kv::excel::ReadFirstSheet(kv::excel::XlsxSource::Memory(bytes), sheet);
  if (!err.empty()) throw std::runtime_error(err);
  std::vector<std::vector<std::string>> out;
  for (const auto& r : sheet.rows) out.push_back(r.cells);
  return out;
}

}  // namespace dicttest
