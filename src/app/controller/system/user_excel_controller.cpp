// The user workbook: export (or the empty import template) and import.

#include <algorithm>
#include <cctype>
#include <map>

#include "app/controller/handler_support.h"
#include "app/controller/system/user_controller.h"
#include "app/dto/system/user.h"
#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "app/service/system/oper_log_writer.h"
#include "app/service/system/user_service.h"
#include "common/excel/exporter.h"
#include "common/excel/importer.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ds = dto::system;
using service::system::UserService;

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

// The sex column's text as stored: "1" for the female words, "0" for the male ones, "" else.
std::string ConvertSexToDatabase(std::string_view cell) {
  std::string s(excel::TrimSpace(cell));
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (s == "f" || s == "女" || s == "female" || s == "女性") return "1";
  if (s == "m" || s == "男" || s == "male" || s == "男性") return "0";
  return "";
}

std::string Trimmed(const std::string& s) { return std::string(excel::TrimSpace(s)); }

// The form of the initial password of imported accounts: six decimal digits.
bool IsSixDigits(const std::string& s) {
  return s.size() == 6 &&
         std::all_of(s.begin(), s.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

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
    options.ExcludeFields = {"userId", "status", "loginIp", "loginDate", "createTime"};
  }
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName("user"))
      .SetOptions(std::move(options))
      .SetData(std::move(rows));
  ex.SetAutoHeadersFromStruct();
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

void UserController::ImportData(web::Context& c) {
  excel::Sheet sheet;
  if (!ReadImportSheet(c, sheet)) return;

  excel::ImportColumns<ds::UserImportRow> columns(sheet.Row(1));
  if (!columns.Has("userName")) return Fail(c, "Excel表头中未找到“用户账号”这一列！");
  if (!columns.Has("nickName")) return Fail(c, "Excel表头中未找到“用户昵称”这一列！");

  UserService users(dal::DB());
  excel::ImportErrors errors;
  std::map<std::string, int> acceptedAt;  // account -> its row
  std::vector<ds::SaveUser> accepted;
  const std::string operName = security::GetAuthUserName(c);
  for (const auto& item : excel::ReadImportRows(sheet, columns, false)) {
    if (item.blank) continue;
    ds::SaveUser u;
    u.UserName = Trimmed(item.record.UserName);
    u.NickName = Trimmed(item.record.NickName);
    u.Sex = ConvertSexToDatabase(item.record.Sex);
    u.Phonenumber = Trimmed(item.record.Phonenumber);
    u.Email = Trimmed(item.record.Email);
    u.Remark = Trimmed(item.record.Remark);
    u.Status = "0";
    u.CreateBy = operName;
    if (u.UserName.empty()) {
      errors.Add("第 %d 行的用户账号为空！", item.number);
    } else if (u.NickName.empty()) {
      errors.Add("第 %d 行的用户昵称为空！", item.number);
    } else if (users.GetUserByUsername(u.UserName).UserId > 0) {
      errors.Add("第 %d 行的用户账号 %s 已存在！", item.number, u.UserName);
    } else if (auto it = acceptedAt.find(u.UserName); it != acceptedAt.end()) {
      errors.Add("第 %d 行的用户账号 %s 与第 %d 行重复！", item.number, u.UserName, it->second);
    } else {
      acceptedAt.emplace(u.UserName, item.number);
      accepted.push_back(std::move(u));
    }
  }
  if (!errors.Empty()) return Fail(c, errors.Text("导入失败，共 %d 条数据错误：<br/>%s"));
  if (accepted.empty()) return Fail(c, "没有有效数据需要导入！");

  // One hash for the whole import: every account of it starts with the same password.
  const std::string& initial = config::Data.user.importPassword;
  if (initial.empty())
    return Fail(c, "未设置导入用户的初始密码（application.yaml 中 user.importPassword）");
  if (!IsSixDigits(initial))
    return Fail(c, "导入用户的初始密码必须是6位数字（application.yaml 中 user.importPassword）");
  auto hashed = service::system::HashNewPassword(initial);
  if (!hashed.error.empty()) return Fail(c, "导入用户的初始密码无效：" + hashed.error);
  for (auto& u : accepted) u.Password = hashed.hash;

  std::int64_t n = 0;
  try {
    n = users.BatchImportUsers(accepted);
  } catch (const std::exception& e) {
    return Fail(c, excel::ImportMessage("导入失败：%s", std::string_view(e.what())));
  }
  service::system::WriteOperLog(c, "批量导入用户资料[共" + std::to_string(n) + "条数据]",
                                model::system::BusinessTypeImport);
  response::NewSuccess().SetMsg(excel::FormatMessage("导入成功，共 %d 条数据", {n})).Json(c);
}

}  // namespace kv::controller::system
