#pragma once
// The contract renewal routes: list, detail, applications (single, batch, update), reviews
// (single, batch) and the list's export.

#include <cstdint>

#include "framework/web/context.h"

namespace kv::controller::rsda {

struct ContractRenewalsController {
  static void ListContractsRenewal(web::Context& c);
  static void GetContractsRenewal(web::Context& c);
  static void CreateContractsRenewal(web::Context& c);
  static void BatchCreateContractsRenewal(web::Context& c);
  static void UpdateContractsRenewal(web::Context& c);
  static void ApprovalContractsRenewal(web::Context& c);
  static void BatchApprovalContractsRenewal(web::Context& c);
  static void ExportRenewal(web::Context& c);
};

// The contract id of query key "laborsId"; false (answered "无效的合同ID") when it is absent or
// not a base-10 integer.
bool ReadLaborsId(web::Context& c, std::int64_t* id);

}  // namespace kv::controller::rsda
