#pragma once
// What the dictionary tests share: the server with the whole /api table, two sessions
// (the super administrator and a clerk without any permission), requests with a token, a
// fresh set of dictionary and personnel tables per test, and workbooks from openpyxl.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/dal/db.h"
#include "support/harness.h"
#include "support/workbook.h"

namespace dicttest {

using nlohmann::json;

class DictionaryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static std::string AdminToken() { return admin_; }
  static httplib::Client Client() { return app_->Client(); }
  static std::string ClerkToken() { return clerk_; }

  // The reply as JSON; an empty token sends none.
  static json Get(const std::string& path, const httplib::Params& query = {},
                  const std::string& token = admin_);
  static json Send(const std::string& method, const std::string& path, const std::string& body,
                   const std::string& token = admin_);
  static json SendJson(const std::string& method, const std::string& path, const json& body,
                       const std::string& token = admin_) {
    return Send(method, path, body.dump(), token);
  }
  // POST with url-encoded form fields; the raw reply (a workbook or JSON).
  static httplib::Result PostForm(const std::string& path, const httplib::Params& form,
                                  const std::string& token = admin_);
  static httplib::Result PostRaw(const std::string& path, const std::string& body,
                                 const std::string& contentType, const std::string& token = admin_);
  // POST of a multipart form holding the bytes as field "file".
  static json Upload(const std::string& path, const std::string& bytes,
                     const std::string& field = "file", const std::string& token = admin_);

  // Inserts entries in order (ids from 1 after the reset) into a dictionary table.
  static void Seed(const std::string& key, const std::vector<std::string>& texts);
  // Inserts a personnel record with the given column values; returns its id.
  static std::int64_t Person(const std::vector<std::pair<std::string, std::string>>& columns);
  // The texts of a dictionary, in id order.
  static std::vector<std::string> Texts(const std::string& key);
  // One column of baseinfo, in id order.
  static std::vector<std::string> BaseInfoColumn(const std::string& column);
  // Titles and business types of the operation log, oldest first.
  static std::vector<std::pair<std::string, int>> OperLog();
  // Files left in the import folder.
  static std::vector<std::string> TempFiles();

  // A workbook written by openpyxl from {"A1": "...", ...}.
  static std::string Workbook(const json& cells) { return kvtest::OpenpyxlWorkbook(cells); }
  // The workbook with its sheet part replaced by that XML text, or left out (nullopt).
  static std::string WithSheetXml(const std::string& book, const std::optional<std::string>& xml) {
    return kvtest::WithSheetXml(book, xml);
  }
  // openpyxl's column widths of a workbook: {"A": 20.7, ...}.
  static json Widths(const std::string& bytes) { return kvtest::OpenpyxlWidths(bytes); }
  // The first sheet of a workbook as rows of cell texts (A, B, ...), absent rows skipped.
  static std::vector<std::vector<std::string>> Rows(const std::string& bytes);

 private:
  static kvtest::AppServer* app_;
  static std::string admin_, clerk_;
};

}  // namespace dicttest
