#include "app/controller/rsda/contracts_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterLaborRoutes(web::Group& api) {
  using controller::rsda::ContractsController;
  Guarded(api, "GET", "/rsda/labor/list", &ContractsController::List);
  Guarded(api, "POST", "/rsda/labor/addLabors", &ContractsController::Create);
  api.GET("/rsda/labor/:infoId", {&ContractsController::Detail});
  Guarded(api, "PUT", "/rsda/labor/updateLabors", &ContractsController::Update);
  Guarded(api, "POST", "/rsda/labor/updateLaborsStatus",
          &ContractsController::UpdateContractsStatus);
  Guarded(api, "DELETE", "/rsda/labor/:infoIds", &ContractsController::Remove);
  api.GET("/rsda/labor/attachments/:contractId", {&ContractsController::GetContractAttachments});
  Guarded(api, "DELETE", "/rsda/labor/attachments/:id",
          &ContractsController::DeleteContractAttachment);
  Guarded(api, "POST", "/rsda/labor/uploadAttachment",
          &ContractsController::UploadContractAttachment);
  // The renewal and termination routes come between the upload and the import.
  Guarded(api, "POST", "/rsda/labor/importData", &ContractsController::ImportData);
  Guarded(api, "POST", "/rsda/labor/export", &ContractsController::Export);
}

}  // namespace kv::router
