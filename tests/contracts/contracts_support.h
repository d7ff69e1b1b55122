#pragma once
// Shared by the contract tests: one server with the whole /api table, fresh contract and
// personnel rows per test, a clerk whose role gets single permission strings, the clock fixed
// where a test asks, and the working folder's tempPic/ and upFiles/labor/.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/datetime/datetime.h"
#include "support/api_support.h"
#include "support/files.h"

namespace contracttest {

using nlohmann::json;

class ContractsTest : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kv::datetime::SetClock(std::nullopt);
    kvtest::Env::Get().Sql(kReset);
    std::filesystem::remove_all("tempPic");
    std::filesystem::remove_all("upFiles/labor");
    std::filesystem::create_directories("tempPic");
    admin = As(1, "admin");
    clerk = As(2, "clerk");
  }
  void TearDown() override { kv::datetime::SetClock(std::nullopt); }

  // Fixes the clock at that local wall-clock time.
  static void ClockAt(int y, int mo, int d, int h, int mi = 0) {
    kv::datetime::SetClock(*kv::datetime::TimePoint::Local(y, mo, d, h, mi));
  }
  static void Sql(const std::string& sql) { kvtest::Env::Get().Sql(sql); }
  // Links the menu entry that carries the string to the clerk's role.
  static void GrantClerk(const std::string& perm) {
    Sql("INSERT INTO sys_role_menu (role_id, menu_id) SELECT 2, menu_id FROM sys_menu WHERE perms "
        "= '" +
        perm + "' ORDER BY menu_id LIMIT 1");
  }
  static void Person(std::int64_t id, const std::string& bid, const std::string& name,
                     bool resigned = false, const std::string& department = "技术部",
                     const std::string& employDate = "2020-01-01") {
    Sql("INSERT INTO baseinfo (id, bid, name, sflz, department, employ_date) VALUES (" +
        std::to_string(id) + ", '" + bid + "', '" + name + "', " + (resigned ? "1" : "0") + ", '" +
        department + "', '" + employDate + "')");
  }
  // A stored contract; expiry "" is NULL.
  static void Contract(std::int64_t id, const std::string& bid, const std::string& number,
                       const std::string& status, const std::string& expiry,
                       const std::string& salary = "5000", const std::string& type = "固定期限") {
    std::string exp = expiry.empty() ? "NULL" : "'" + expiry + "'";
    Sql("INSERT INTO contracts (id, bid, contract_number, contract_type, sign_date, "
        "effective_date, "
        "expiry_date, salary, special_terms, status) VALUES (" +
        std::to_string(id) + ", '" + bid + "', '" + number + "', '" + type +
        "', '2024-01-01', '2024-01-02', " + exp + ", " + salary + ", '', '" + status + "')");
  }
  static std::string StatusOf(std::int64_t id) {
    return kvtest::Text("SELECT status FROM contracts WHERE id = " + std::to_string(id));
  }
  // Ids of a reply's rows, in order.
  static std::vector<std::int64_t> Ids(const json& reply) {
    std::vector<std::int64_t> out;
    for (const auto& r : reply["rows"]) out.push_back(r["id"].get<std::int64_t>());
    return out;
  }

  kvtest::Api admin, clerk;

  static constexpr const char* kReset = R"SQL(
DELETE FROM contracts; DELETE FROM contract_attachments; DELETE FROM contract_renewals;
DELETE FROM contract_terminations; DELETE FROM baseinfo; DELETE FROM sys_oper_log;
DELETE FROM sys_user WHERE user_id > 1; DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1; DELETE FROM sys_role_menu WHERE role_id > 1;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', 'Clerk', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL";
};

}  // namespace contracttest
