#include "app/controller/common/utils_controller.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/controller/handler_support.h"
#include "app/model/system/access_control.h"
#include "app/security/security.h"
#include "app/service/common/utils_service.h"
#include "app/service/system/user_service.h"
#include "common/ip-address/ip_address.h"
#include "common/utils/client_ip.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"
#include "framework/web/static_files.h"
#include "platform/paths.h"

namespace kv::controller::common {

namespace {

namespace svc = service::common;
using nlohmann::json;

// These routes answer success as a plain object, not the envelope.
void Succeed(web::Context& c, const std::string& msg, const json* data) {
  json body = {{"code", response::CodeSuccess}, {"msg", msg}};
  if (data) body["data"] = *data;
  c.JSON(200, body);
}

bool HoldsPerm(std::int64_t userId, const std::string& perm) {
  if (userId == model::system::kSuperAdminUserId) return true;
  return userId > 0 && service::system::UserService(dal::DB()).UserHasPerms(userId, {perm});
}

// The dumps hold every password hash: besides the backup page's users nobody reads or removes
// them.
bool MayTouch(web::Context& c, const svc::ClientFile& f) {
  if (!f.backup || HoldsPerm(security::GetAuthUserId(c), kBackupPerm)) return true;
  response::NewError().SetCode(response::CodeForbidden).SetMsg("权限不足").Json(c);
  return false;
}

// The base name for the download header; control characters would end the header line.
std::string AttachmentName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

void UtilsController::FileExit(web::Context& c) {
  svc::ClientFile f = svc::ResolveClientFile(c.Query("filename"));
  if (!f.error.empty()) return Fail(c, f.error);
  json exists = svc::FileExists(f.real);
  Succeed(c, "success", &exists);
}

void UtilsController::DownloadFile(web::Context& c) {
  svc::ClientFile f = svc::ResolveClientFile(c.Query("filename"));
  if (!f.error.empty()) return Fail(c, f.error);
  if (!MayTouch(c, f)) return;
  if (!svc::FileExists(f.real)) return Fail(c, svc::kMsgNoFile);
  // A folder has no content to send.
  if (std::filesystem::is_directory(f.real)) return Fail(c, svc::kMsgNoFile);
  c.SetHeader("Content-Disposition", web::AttachmentDisposition(AttachmentName(f.path)));
  c.SetHeader("Content-Transfer-Encoding", "binary");
  web::SendFile(c, f.real, "application/octet-stream");
}

void UtilsController::DelFile(web::Context& c) {
  svc::ClientFile f = svc::ResolveClientFile(c.Query("filename"));
  if (!f.error.empty()) return Fail(c, f.error);
  // Stored files go with their records through the records' own routes; here only dumps (for
  // the backup page) and temporary uploads not yet adopted by a record may be removed.
  if (!f.backup && !svc::IsTemporaryUpload(f)) return Fail(c, svc::kMsgBadPath);
  if (!MayTouch(c, f)) return;
  if (!svc::FileExists(f.real)) return Fail(c, svc::kMsgNoFile);
  if (std::string err = svc::RemoveFile(f); !err.empty()) return Fail(c, err);
  json done = true;
  Succeed(c, "文件删除成功", &done);
}

void UtilsController::GetMenuRoleByUserId(web::Context& c) {
  std::string perm = c.Query("roleStr");
  if (perm.empty()) perm = c.Query("perm");
  if (perm.empty()) return Fail(c, "权限字符串不能为空");
  std::int64_t userId = security::GetAuthUserId(c);
  if (userId == 0) return Fail(c, "用户未登录");
  json holds = HoldsPerm(userId, perm);
  Succeed(c, "success", &holds);
}

void UtilsController::GetLocationInfo(web::Context& c) {
  std::string ip = c.Query("ip");
  if (ip.empty()) {
    ip = utils::RequestClientIP(c);
    if (ip.empty() || ip == "未知IP") ip = "127.0.0.1";
  }
  ipaddress::IpAddress a = ipaddress::GetAddress(ip, c.Header("User-Agent"));
  json data = {{"ip", a.Ip},     {"pro", a.Pro},         {"city", a.City},
               {"addr", a.Addr}, {"browser", a.Browser}, {"os", a.Os}};
  Succeed(c, "success", &data);
}

void UtilsController::OpenHelpPdf(web::Context& c) {
  if (std::string err = svc::OpenHelpPdf(platform::ExecutablePath()); !err.empty()) {
    return Fail(c, err);
  }
  Succeed(c, "success", nullptr);
}

}  // namespace kv::controller::common
