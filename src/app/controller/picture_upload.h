#pragma once
// The picture uploads of the records that keep pictures (certificates, leave, work injuries):
// the form file "file" goes into the temporary picture folder and its path is answered as `url`.
// Only a JPEG, PNG or SVG picture whose content is the kind its name says is taken, as for
// avatars and personnel photos; a part's Content-Type alone is the client's word.

#include "app/controller/handler_support.h"
#include "app/service/system/user_service.h"
#include "common/upload/temp_files.h"
#include "framework/response/response.h"

namespace kv::controller {

inline constexpr const char* kErrPictureType = "文件格式不合法";

// The whole handler: answers `url` ("tempPic/<stored name>") or the refusal.
inline void UploadTemporaryPicture(web::Context& c) {
  const auto* f = c.FormFile("file");
  if (!f) return Fail(c, web::kErrNoSuchFile);
  // A name without an extension is refused by the naming first ("文件缺少后缀").
  if (auto n = upload::MakeTempName(f->filename); !n.error.empty()) return Fail(c, n.error);
  std::string byName = service::system::AvatarKindOfName(f->filename);
  if (byName.empty() || service::system::AvatarKindOfContent(f->content) != byName) {
    return Fail(c, kErrPictureType);
  }
  upload::TempUpload up = upload::SaveTemporary(f->filename, f->content);
  if (!up.error.empty()) return Fail(c, up.error);
  response::NewSuccess().SetData("url", up.url).Json(c);
}

}  // namespace kv::controller
