// The user workbook: export (or the empty import template) and import.

#include "app/controller/handler_support.h"
#include "app/controller/system/user_controller.h"
#include "app/dto/system/user.h"
#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "app/service/system/oper_log_writer.h"
#include "app/service/system/user_service.h"
#include "common/excel/exporter.h"
#include "common/excel/importer.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ds = dto::system;
using service::system::UserService;

// A code other than "0" or "1", the empty one included, becomes a blank cell; StatusText below
// writes 未知 in that case.
std::string SexText(const std::string& sex) {
  if (sex == "0") return "男";
  if (sex == "1") return "女";
  return "";
}

std::string StatusText(const std::string& status) {
  if (status == "0") return "正常";
  if (status == "1") return "停用";
  return "未知";
}

// The first row fills each column the template keeps; the second fills only the user name and the
// nickname, to show the shortest row. Sex is given as the text the export writes, not as its code.
std::vector<ds::UserExportResponse> TemplateRows() {
  ds::UserExportResponse full;
  full.UserName = "zhangsan1";
  full.NickName = "张三1";
  full.Sex = "男";
  full.Phonenumber = "13800000001";
  full.Email = "zhangsan1@example.com";
  full.Remark = "这是一行完整的示例数据";
  ds::UserExportResponse minimal;
  minimal.UserName = "lisi2";
  minimal.NickName = "李四2";
  return {full, minimal};
}

}  // namespace

// Both workbooks use the same record and the same exporter, so the template's headers come from
// the same struct as the export's. The template branch runs no user query, and the bound filters
// have no effect there.
void UserController::Export(web::Context& c) {
  ds::UserListRequest req;
  if (!BindInto(c, req)) return;
  std::vector<ds::UserExportResponse> rows;
  if (req.IsTemplate) {
    rows = TemplateRows();
  } else {
    for (const auto& u : UserService(dal::DB()).GetUserExportList(req)) {
      ds::UserExportResponse r;
      r.UserId = u.UserId;
      r.UserName = u.UserName;
      r.NickName = u.NickName;
      r.Sex = SexText(u.Sex);
      r.Phonenumber = u.Phonenumber;
      r.Email = u.Email;
      r.Status = StatusText(u.Status);
      r.Remark = u.Remark;
      r.LoginIp = u.LoginIP;
      r.LoginDate = u.LoginDate.String();
      r.CreateTime = u.CreateTime.String();
      rows.push_back(std::move(r));
    }
  }
  excel::ExportOptions options = excel::StandardExportStyle();
  if (req.IsTemplate) {
    options.RedFontFields = excel::RequiredFields<ds::UserExportResponse>();
    // These are the columns TemplateRows leaves unset; dropping one from this list would show it
    // as an empty column in the template.
    options.ExcludeFields = {"userId", "status", "loginIp", "loginDate", "createTime"};
  }
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName("user"))
      .SetOptions(std::move(options))
      .SetData(std::move(rows));
  ex.SetAutoHeadersFromStruct();
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

// The sheet is read before the service is called, and the importing user's name goes along with
// it. `n` starts at 0 and is filled through the pointer.
void UserController::ImportData(web::Context& c) {
  excel::Sheet sheet;
  if (!ReadImportSheet(c, sheet)) return;
  std::int64_t n = 0;
  std::string refused =
      UserService(dal::DB()).ImportUsers(sheet, security::GetAuthUserName(c), &n);
  // A non-empty text ends the request here, so an operation-log row is written only for an import
  // that was not refused. With n = 12 the row reads 批量导入用户资料[共12条数据].
  if (!refused.empty()) return Fail(c, refused);
  service::system::WriteOperLog(c, "批量导入用户资料[共" + std::to_string(n) + "条数据]",
                                model::system::BusinessTypeImport);
  response::NewSuccess().SetMsg(excel::FormatMessage("导入成功，共 %d 条数据", {n})).Json(c);
}

}  // namespace kv::controller::system
