#pragma once
// The operation-log row that a handler writes after its change has committed.
//
//   auto tx = db.Begin();
//   ... the change ...
//   tx.Commit();
//   service::system::WriteOperLog(c, "新增角色：" + role.RoleName, model::system::BusinessTypeAdd);
//   response::NewSuccess().Json(c);

#include <string>

#include "app/model/system/sys_oper_log.h"
#include "framework/dal/db.h"
#include "framework/web/context.h"

namespace kv::service::system {

// The row for a change: title and type as given, operator, address and place of the request
// (GetOperLogInfo), status "0", the current local time. Texts longer than their columns are
// cut on character boundaries so that the row is still written.
model::system::SysOperLog MakeOperLog(const web::Context& c, const std::string& operName,
                                      const std::string& title, int businessType);

// Inserts the row on `db`, outside any transaction of the change. A failure is dropped: the
// change has happened and its reply stays success.
void WriteOperLog(dal::Executor& db, const web::Context& c, const std::string& operName,
                  const std::string& title, int businessType);

// As above, on the shared handle, with the operator taken from the request's session (empty
// when the session cannot be read).
void WriteOperLog(const web::Context& c, const std::string& title, int businessType);

}  // namespace kv::service::system
