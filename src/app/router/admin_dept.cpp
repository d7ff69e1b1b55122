/*
 * Registers the department routes; the two lists and the clearing of all departments are the ones
 * that carry a permission.
 */
#include "app/controller/baseset/dept_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterDepartmentRoutes(web::Group& api) {
  using controller::baseset::DepartmentController;
  Guarded(api, "GET", "/baseset/department/list", &DepartmentController::List);
  Guarded(api, "GET", "/baseset/department/list/exclude/:deptId",
          &DepartmentController::ListExclude);
  api.GET("/baseset/department/:deptId", {&DepartmentController::Detail});
  api.POST("/baseset/department", {&DepartmentController::Create});
  api.PUT("/baseset/department", {&DepartmentController::Update});
  api.DELETE("/baseset/department/:deptId", {&DepartmentController::Remove});
  // The :deptId pattern above also fits this path. It must match as a literal, or Remove would
  // receive "clean" as the id.
  Guarded(api, "DELETE", "/baseset/department/clean", &DepartmentController::Clean);
}

}  // namespace kv::router
