#pragma once
// Shared by the renewal and termination tests: the contract fixture plus applications, a
// snapshot of the contract tables (to show that a refusal wrote nothing) and list helpers.

#include <string>
#include <vector>

#include "contracts/contracts_support.h"

namespace decisiontest {

using contracttest::json;

class DecisionsTest : public contracttest::ContractsTest {
 protected:
  static void Renewal(std::int64_t contractId, const std::string& result,
                      const std::string& start = "2026-04-01", const std::string& end = "2029-03-31",
                      const std::string& salary = "6500.5") {
    Sql("INSERT INTO contract_renewals (contract_id, start_date, end_date, new_salary, comments, "
        "result, approved_by, approved_comments) VALUES (" +
        std::to_string(contractId) + ", '" + start + "', '" + end + "', " + salary + ", '意见', '" +
        result + "', '', '')");
  }
  static void Termination(std::int64_t contractId, const std::string& status,
                          const std::string& effective, const std::string& remarks = "原备注") {
    Sql("INSERT INTO contract_terminations (contract_id, termination_type, reason, "
        "application_date, termination_date, status, remarks) VALUES (" +
        std::to_string(contractId) + ", '协商解除', '个人原因', '2026-01-01', '" + effective +
        "', '" + status + "', '" + remarks + "')");
  }
  // Every row of the three tables a decision writes, as one text.
  static std::string Snapshot() {
    return kvtest::Text(
               "SELECT COALESCE(GROUP_CONCAT(CONCAT_WS('|', id, bid, contract_number, status, "
               "special_terms, COALESCE(sign_date, '-')) ORDER BY id), '') FROM contracts") +
           "#" +
           kvtest::Text("SELECT COALESCE(GROUP_CONCAT(CONCAT_WS('|', id, contract_id, result, "
                        "COALESCE(renewal_date, '-'), approved_by) ORDER BY id), '') FROM "
                        "contract_renewals") +
           "#" +
           kvtest::Text("SELECT COALESCE(GROUP_CONCAT(CONCAT_WS('|', id, contract_id, status, "
                        "COALESCE(remarks, '-'), approved_by) ORDER BY id), '') FROM "
                        "contract_terminations") +
           "#" +
           kvtest::Text("SELECT COALESCE(GROUP_CONCAT(CONCAT_WS('|', id, contract_id) ORDER BY "
                        "id), '') FROM contract_attachments");
  }
  // The contract ids of a list reply's rows, in order.
  static std::vector<std::int64_t> ContractIds(const json& reply) {
    std::vector<std::int64_t> out;
    for (const auto& r : reply["rows"]) out.push_back(r["contractId"].get<std::int64_t>());
    return out;
  }
};

}  // namespace decisiontest
