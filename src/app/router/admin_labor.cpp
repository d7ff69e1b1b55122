/*
 * Registers contracts, their renewals and their terminations together under /rsda/labor, each with
 * its own controller. Paths say Labors where handlers say Contracts, so a search for one name will
 * not find the other. Four GET routes carry no permission; the rest are Guarded.
 */
#include "app/controller/rsda/contract_renewals_controller.h"
#include "app/controller/rsda/contract_terminations_controller.h"
#include "app/controller/rsda/contracts_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterLaborRoutes(web::Group& api) {
  using controller::rsda::ContractsController;
  Guarded(api, "GET", "/rsda/labor/list", &ContractsController::List);
  Guarded(api, "POST", "/rsda/labor/addLabors", &ContractsController::Create);
  // Also fits later one-segment paths such as listLaborsRenewal and getLaborsTermination. They
  // reach their own handlers only if the router puts literals before :infoId.
  api.GET("/rsda/labor/:infoId", {&ContractsController::Detail});
  Guarded(api, "PUT", "/rsda/labor/updateLabors", &ContractsController::Update);
  Guarded(api, "POST", "/rsda/labor/updateLaborsStatus",
          &ContractsController::UpdateContractsStatus);
  // No clash with the attachment deletion below: /rsda/labor/5 has one segment after labor,
  // /rsda/labor/attachments/5 has two.
  Guarded(api, "DELETE", "/rsda/labor/:infoIds", &ContractsController::Remove);
  // The id is the contract's here, but the attachment's own in the DELETE that follows.
  api.GET("/rsda/labor/attachments/:contractId", {&ContractsController::GetContractAttachments});
  Guarded(api, "DELETE", "/rsda/labor/attachments/:id",
          &ContractsController::DeleteContractAttachment);
  Guarded(api, "POST", "/rsda/labor/uploadAttachment",
          &ContractsController::UploadContractAttachment);
  using controller::rsda::ContractRenewalsController;
  using controller::rsda::ContractTerminationsController;
  Guarded(api, "GET", "/rsda/labor/listLaborsRenewal", &ContractRenewalsController::ListContractsRenewal);
  api.GET("/rsda/labor/getLaborsRenewal", {&ContractRenewalsController::GetContractsRenewal});
  Guarded(api, "POST", "/rsda/labor/addLaborsRenewal",
          &ContractRenewalsController::CreateContractsRenewal);
  // Renewals can be added singly or in a batch, and approved either way below, through separate
  // handlers. When changing a rule in one, check its counterpart.
  Guarded(api, "POST", "/rsda/labor/addBatchLaborsRenewal",
          &ContractRenewalsController::BatchCreateContractsRenewal);
  Guarded(api, "PUT", "/rsda/labor/updateLaborsRenewal",
          &ContractRenewalsController::UpdateContractsRenewal);
  Guarded(api, "POST", "/rsda/labor/approvalLaborsRenewal",
          &ContractRenewalsController::ApprovalContractsRenewal);
  Guarded(api, "POST", "/rsda/labor/batchApprovalLaborsRenewal",
          &ContractRenewalsController::BatchApprovalContractsRenewal);
  Guarded(api, "GET", "/rsda/labor/listLaborsTermination",
          &ContractTerminationsController::ListContractsTermination);
  api.GET("/rsda/labor/getLaborsTermination",
          {&ContractTerminationsController::GetContractsTermination});
  Guarded(api, "POST", "/rsda/labor/addLaborsTermination",
          &ContractTerminationsController::CreateContractsTermination);
  Guarded(api, "PUT", "/rsda/labor/updateLaborsTermination",
          &ContractTerminationsController::UpdateContractsTermination);
  // A termination has separate routes for approval and rejection; renewals have approval routes
  // only.
  Guarded(api, "POST", "/rsda/labor/approveLaborsTermination",
          &ContractTerminationsController::ApproveContractsTermination);
  Guarded(api, "POST", "/rsda/labor/rejectLaborsTermination",
          &ContractTerminationsController::RejectContractsTermination);
  Guarded(api, "POST", "/rsda/labor/exportTermination",
          &ContractTerminationsController::ExportTermination);
  // Contracts and terminations can be imported, renewals cannot; all three have an export.
  Guarded(api, "POST", "/rsda/labor/importDataTerminations",
          &ContractTerminationsController::ImportDataTerminations);
  Guarded(api, "POST", "/rsda/labor/importData", &ContractsController::ImportData);
  Guarded(api, "POST", "/rsda/labor/exportRenewal", &ContractRenewalsController::ExportRenewal);
  Guarded(api, "POST", "/rsda/labor/export", &ContractsController::Export);
}

}  // namespace kv::router
