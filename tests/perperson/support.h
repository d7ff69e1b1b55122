#pragma once
// Shared by the leave, work-injury and party-fee tests: one server for the binary, the kinds'
// tables, people and operation log emptied before each case, a clerk (user 2, role 2) whose
// permission strings a case grants, and the upload, export and import round trips.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/api_support.h"
#include "support/workbook.h"

namespace ppt {

using nlohmann::json;
using Strings = std::vector<std::string>;

// A master record; returns its id.
std::int64_t AddPerson(const std::string& bid, const std::string& name = "某人",
                       bool resigned = false);

class PerPersonTest : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  static kvtest::Api Admin() { return As(1, "admin"); }
  static kvtest::Api Clerk() { return As(2, "clerk"); }
  // Gives the clerk's role the menu entry that carries that permission string.
  static void Grant(const std::string& perm);

  // The working folder's upload and temporary picture folders.
  static std::string UpDir(const std::string& sub);
  static std::string TempDir();
  // File names in a folder, sorted.
  static Strings Files(const std::string& dir);

  // Uploads a picture through the kind's route; returns the reply.
  static json UploadPicture(const kvtest::Api& api, const std::string& kind,
                            const std::string& name, const std::string& content = std::string("\x89PNG\r\n\x1A\nPNGDATA", 15));

  // The export as its cells (row 1 first; empty when the reply is no workbook, the JSON reply
  // then in *reply), and the raw bytes.
  static std::vector<Strings> Export(const std::string& kind, const httplib::Params& form,
                                     std::string* bytes = nullptr, json* reply = nullptr);
  // An import of an openpyxl workbook of those rows (row 1 the header).
  static json Import(const std::string& kind, const json& rows);
};

}  // namespace ppt
