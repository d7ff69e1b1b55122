#pragma once
// The contract termination routes: list, detail, create, update, approve, reject, and the
// export (with its import template) and import of applications.

#include "framework/web/context.h"

namespace kv::controller::rsda {

struct ContractTerminationsController {
  static void ListContractsTermination(web::Context& c);
  static void GetContractsTermination(web::Context& c);
  static void CreateContractsTermination(web::Context& c);
  static void UpdateContractsTermination(web::Context& c);
  static void ApproveContractsTermination(web::Context& c);
  static void RejectContractsTermination(web::Context& c);
  static void ExportTermination(web::Context& c);
  static void ImportDataTerminations(web::Context& c);
};

}  // namespace kv::controller::rsda
