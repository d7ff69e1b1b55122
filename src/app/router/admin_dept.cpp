#include "app/controller/baseset/dept_controller.h"
#include "app/middleware/auth.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterDepartmentRoutes(web::Group& api) {
  using controller::baseset::DepartmentController;
  api.GET("/baseset/department/list",
          {middleware::HasPerm("baseset:department:list"), &DepartmentController::List});
  api.GET("/baseset/department/list/exclude/:deptId",
          {middleware::HasPerm("baseset:department:list"), &DepartmentController::ListExclude});
  api.GET("/baseset/department/:deptId", {&DepartmentController::Detail});
  api.POST("/baseset/department", {&DepartmentController::Create});
  api.PUT("/baseset/department", {&DepartmentController::Update});
  api.DELETE("/baseset/department/:deptId", {&DepartmentController::Remove});
  api.DELETE("/baseset/department/clean",
             {middleware::HasPerm("baseset:department:clean"), &DepartmentController::Clean});
}

}  // namespace kv::router
