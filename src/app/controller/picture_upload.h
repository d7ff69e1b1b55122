#pragma once
// Picture uploads. The avatar and personnel photo routes store the form file `avatarfile` in a
// subfolder of the upload folder under the current time; the records that keep pictures
// (certificates, leave, work injuries) take the form file "file" into the temporary picture
// folder and answer its path as `url`. Avatars, photos and certificate pictures take only a JPEG,
// PNG or SVG picture whose content is the kind its name says (a part's Content-Type alone is the
// client's word); leave and injury pictures pass their own rule of picture names.

#include <string>

#include "app/controller/handler_support.h"
#include "app/service/system/user_service.h"
#include "common/upload/picture_type.h"
#include "common/upload/temp_files.h"
#include "framework/response/response.h"
#include "framework/web/context.h"

namespace kv::controller {

// Stores the form file `avatarfile` in `folder` and gives its path ("/" + upFilesPath + folder
// + "/" + stored name). On a refusal answers it and returns false.
bool SavePictureUpload(web::Context& c, const std::string& folder, std::string* path);

// A picture rule of the temporary uploads: whether the form file may be taken.
using PictureCheck = bool (*)(const httplib::MultipartFormData& file);

// Certificates: a JPEG, PNG or SVG picture whose content is the kind its name says.
inline bool IsAvatarKindPicture(const httplib::MultipartFormData& f) {
  std::string byName = service::system::AvatarKindOfName(f.filename);
  return !byName.empty() && service::system::AvatarKindOfContent(f.content) == byName;
}

// The whole handler of a record's picture upload: answers `url` ("tempPic/<stored name>") or
// the refusal ("文件格式不合法" when `accepts` refuses the file).
inline void UploadTemporaryPicture(web::Context& c, PictureCheck accepts = &IsAvatarKindPicture) {
  const auto* f = c.FormFile("file");
  if (!f) return Fail(c, web::kErrNoSuchFile);
  // A name without an extension is refused by the naming first ("文件缺少后缀").
  if (auto n = upload::MakeTempName(f->filename); !n.error.empty()) return Fail(c, n.error);
  if (!accepts(*f)) return Fail(c, upload::kErrNotPicture);
  upload::TempUpload up = upload::SaveTemporary(f->filename, f->content);
  if (!up.error.empty()) return Fail(c, up.error);
  response::NewSuccess().SetData("url", up.url).Json(c);
}

}  // namespace kv::controller
