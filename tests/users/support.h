#pragma once
// Shared by the user tests: one in-process server with the whole /api table, sessions made as
// the login makes them, a clerk (user 2) whose permissions each test grants, requests with a
// token, reads of the database behind the replies, and workbooks from openpyxl.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/api_support.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/workbook.h"

namespace usertest {

using nlohmann::json;

class UsersTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Back to user 1 (admin) and user 2 (clerk, role 2 without any permission), roles 1 and 2,
  // empty logs, inbox and avatar folder.
  void SetUp() override;

  // A session as the login would store it.
  static std::string SessionFor(std::int64_t userId, const std::string& userName) {
    return kvtest::SessionFor(userId, userName);
  }
  static const std::string& Admin() { return admin_; }
  // A fresh session of the clerk, made per test.
  const std::string& Clerk() const { return clerk_; }
  // Gives the clerk's role a permission string.
  static void Grant(const std::string& perm);

  // Requests under /api; the reply as JSON. An empty token sends none.
  static json Get(const std::string& path, const std::string& token = admin_);
  static json Send(const std::string& method, const std::string& path, const json& body,
                   const std::string& token = admin_);
  static json SendRaw(const std::string& method, const std::string& path, const std::string& body,
                      const std::string& contentType, const std::string& token = admin_);
  // A multipart form with one file.
  static json UploadFile(const std::string& path, const std::string& field,
                         const std::string& fileName, const std::string& contentType,
                         const std::string& bytes, const std::string& token = admin_);
  static httplib::Result PostForm(const std::string& path, const httplib::Params& form,
                                  const std::string& token = admin_);
  static httplib::Result GetRaw(const std::string& path);
  // Whether the session still lets a request through.
  static bool SignedIn(const std::string& token);

  // The first column of the first row ("<none>" without a row), and a count.
  static std::string Text(const std::string& sql, const std::vector<std::string>& args = {});
  static std::int64_t Count(const std::string& sql, const std::vector<std::string>& args = {});
  static std::vector<std::string> Column(const std::string& sql);
  static void Sql(const std::string& sql);
  // Inserts a user with these columns; returns its id.
  static std::int64_t AddUser(const std::string& name, const std::string& nick,
                              const std::string& extraColumns = "",
                              const std::string& extraValues = "");
  // Titles and business types of the operation log, oldest first, as "title|type".
  static std::vector<std::string> OperLog();

  // A workbook written by openpyxl; rows from row 1, null leaves a cell out.
  static std::string Workbook(const std::vector<std::vector<json>>& rows);
  // The workbook with its sheet part replaced by that XML text, or left out (nullopt).
  static std::string WithSheetXml(const std::string& book, const std::optional<std::string>& xml) {
    return kvtest::WithSheetXml(book, xml);
  }
  // The titles of the first row whose font is red.
  static json RedTitles(const std::string& bytes) { return kvtest::OpenpyxlRedTitles(bytes); }
  // The first sheet through our own reader.
  static kv::excel::Sheet ReadSheet(const std::string& bytes) { return kvtest::ReadSheet(bytes); }

  static std::string ReadFile(const std::string& path) { return kvtest::ReadFile(path); }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    kvtest::WriteFile(path, bytes);
  }
  static bool Exists(const std::string& path);

 private:
  static kvtest::AppServer* app_;
  static std::string admin_;
  std::string clerk_;
};

// A small PNG, a JPEG header and an SVG holding a script.
extern const std::string kPng;
extern const std::string kJpeg;
extern const std::string kSvg;

}  // namespace usertest
