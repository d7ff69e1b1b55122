#pragma once
// Shared by the personnel tests: fixture rows of the master record and the files of the person
// folder in the test's working folder.

#include <filesystem>
#include <fstream>
#include <string>

#include "support/api_support.h"

namespace ptest {

namespace fs = std::filesystem;

// A master record row: id, number, name, then any further "column = value" SQL assignments.
inline std::string Person(int id, const std::string& bid, const std::string& name,
                          const std::string& more = "") {
  return "INSERT INTO baseinfo SET id = " + std::to_string(id) + ", bid = '" + bid +
         "', name = '" + name + "'" + (more.empty() ? "" : ", " + more) + ";\n";
}

// Empties the master record, the per-person tables, the log and the folders the tests fill.
inline void Reset(const std::string& extraSql = "") {
  std::string sql =
      "DELETE FROM baseinfo; DELETE FROM sys_oper_log; DELETE FROM contracts; "
      "DELETE FROM contract_attachments; DELETE FROM contract_renewals; "
      "DELETE FROM contract_terminations; DELETE FROM certificate; DELETE FROM certificate_picture; "
      "DELETE FROM certificate_review; DELETE FROM info_transfer; DELETE FROM info_resign; "
      "DELETE FROM leave_manage; DELETE FROM leave_picture; DELETE FROM occupation_injury; "
      "DELETE FROM injury_picture; DELETE FROM party_fee_records; DELETE FROM position_details;\n";
  kvtest::Env::Get().Sql(sql + extraSql);
  for (const char* d : {"upFiles/person", "upFiles/labor", "upFiles/certificate", "upFiles/leave",
                        "upFiles/injury"}) {
    fs::remove_all(d);
    fs::create_directories(d);
  }
}

inline void WriteFile(const std::string& path, const std::string& content = "x") {
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the person folder, sorted.
inline std::vector<std::string> PersonFiles() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("upFiles/person")) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace ptest
