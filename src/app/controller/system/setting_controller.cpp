/*
 * Reads and saves the system settings and handles the background picture. Reading, saving and
 * clearing go through SystemSettingService and turn a dal::DbError into a failure reply, two of
 * them with a text of their own in front. Uploading uses only the upload helper and returns the
 * picture's address without calling the settings service. Only Save writes an operation-log row.
 */
#include "app/controller/system/setting_controller.h"

#include "app/controller/handler_support.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/system/base_set_service.h"
#include "app/service/system/oper_log_writer.h"
#include "common/upload/upload.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

using service::system::SystemSettingService;

}  // namespace

void SystemSettingController::GetInfo(web::Context& c) {
  nlohmann::json info;
  try {
    info = SystemSettingService(dal::DB()).GetInfo();
  } catch (const dal::DbError& e) {
    return Fail(c, std::string("获取系统设置失败：") + e.what());
  }
  response::NewSuccess().SetData("data", info).Json(c);
}

void SystemSettingController::Save(web::Context& c) {
  dto::system::SaveRequest req;
  // The prefix is put before the binding error, so the user sees what kind of failure it was.
  if (!BindInto(c, req, BindFrom::Json, {.prefix = "参数错误："})) return;
  try {
    SystemSettingService(dal::DB()).Save(req);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "修改保存其它参数设置", model::system::BusinessTypeEdit);
  response::NewSuccess().SetMsg("系统设置保存成功").Json(c);
}

void SystemSettingController::UploadBackgroundImage(web::Context& c) {
  const web::UploadedFile* part = c.FormFile("file");
  // The pointer is null when the form has no part named "file", so it must be tested before it is
  // dereferenced below.
  if (!part) return Fail(c, web::kErrNoSuchFile);
  auto up = upload::Upload::New("background",
                                {upload::SetLimitType({"image/jpeg", "image/png", "image/jpg"})});
  up.SetFile(upload::FromFormFile(*part));
  upload::Result saved;
  std::string error;
  if (!up.Save(&saved, &error)) return Fail(c, error);
  // Nothing is inserted between path and name, so UrlPath has to end in a slash: "up/" and "a.png"
  // give "/up/a.png".
  response::NewSuccess().SetData("imgUrl", "/" + saved.UrlPath + saved.FileName).Json(c);
}

void SystemSettingController::ClearBackgroundImage(web::Context& c) {
  try {
    SystemSettingService(dal::DB()).ClearBackgroundImage();
  } catch (const dal::DbError& e) {
    return Fail(c, std::string("清除背景图片失败：") + e.what());
  }
  response::NewSuccess().SetMsg("背景图片已清除").Json(c);
}

}  // namespace kv::controller::system
