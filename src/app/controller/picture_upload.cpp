/*
 * Checks an uploaded picture's name against its content, stores it through the upload helper and
 * gives back its path. A refusal is answered here, so callers only return on false.
 */
#include "app/controller/picture_upload.h"

#include "app/controller/handler_support.h"
#include "app/service/system/user_service.h"
#include "common/upload/picture_type.h"
#include "common/upload/upload.h"
#include "config/config.h"

namespace kv::controller {

namespace {
constexpr const char* kErrBadType = "文件格式不合法";
}  // namespace

bool SavePictureUpload(web::Context& c, const std::string& folder, std::string* path) {
  const auto* part = c.FormFile("avatarfile");
  if (!part) {
    Fail(c, web::kErrNoSuchFile);
    return false;
  }
  auto up = upload::Upload::New(
      folder, {upload::SetLimitType({"image/jpeg", "image/png", "image/svg+xml"})});
  upload::File file = upload::FromFormFile(*part);
  // Cleaned first, so that the extension test, the kind test and the stored file all go by one
  // name.
  file.FileName = upload::CleanClientName(file.FileName);
  // The helper's own refusals (no domain, no content, no extension) come first, as it gives them.
  std::size_t dot = file.FileName.rfind('.');
  // "a.png" has its dot at 1 and 2 < 5, so it passes; "a." fails, as 2 < 2 is false.
  bool hasExtension = dot != std::string::npos && dot + 1 < file.FileName.size();
  if (!config::Data.kvsoft.domain.empty() && file.FileSize > 0 && hasExtension) {
    std::string byName = service::system::AvatarKindOfName(file.FileName);
    // The empty kind is tested on its own because two empty kinds would compare equal.
    if (byName.empty() || service::system::AvatarKindOfContent(PictureHead(*part)) != byName) {
      Fail(c, kErrBadType);
      return false;
    }
  }
  up.SetFile(std::move(file));
  upload::Result result;
  std::string err;
  if (!up.Save(&result, &err)) {
    Fail(c, err);
    return false;
  }
  *path = "/" + result.UrlPath + result.FileName;
  return true;
}

}  // namespace kv::controller
