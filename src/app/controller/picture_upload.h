#pragma once
// Picture uploads. The avatar and personnel photo routes store the form file `avatarfile` in a
// subfolder of the upload folder under the current time; the records that keep pictures
// (certificates, leave, work injuries) take the form file "file" into the temporary picture
// folder and answer its path as `url`. Avatars, photos and certificate pictures take only a JPEG,
// PNG or SVG picture whose content is the kind its name says (a part's Content-Type alone is the
// client's word); leave and injury pictures take a picture name whose content is a JPEG, PNG,
// GIF, BMP or WebP picture (upload::IsRecordPicture).

#include <string>
#include <string_view>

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

// A picture rule of the temporary uploads: whether the form file, by its cleaned name and its
// content's first bytes, may be taken.
using PictureCheck = bool (*)(const std::string& cleanName, std::string_view head);

// Certificates: a JPEG, PNG or SVG picture whose content is the kind its name says.
inline bool IsAvatarKindPicture(const std::string& cleanName, std::string_view head) {
  std::string byName = service::system::AvatarKindOfName(cleanName);
  return !byName.empty() && service::system::AvatarKindOfContent(std::string(head)) == byName;
}

// The first bytes a picture rule reads: enough for every signature, and for an SVG root after
// a prologue.
inline std::string PictureHead(const web::UploadedFile& file) { return file.Head(8192); }

// The whole handler of a record's picture upload: answers `url` ("tempPic/<stored name>") or
// the refusal ("文件格式不合法" when `accepts` refuses the file).
inline void UploadTemporaryPicture(web::Context& c, PictureCheck accepts = &IsAvatarKindPicture) {
  const auto* f = c.FormFile("file");
  if (!f) return Fail(c, web::kErrNoSuchFile);
  const std::string name = upload::CleanClientName(f->filename);
  // A name without an extension is refused by the naming first ("文件缺少后缀").
  if (auto n = upload::MakeTempName(name); !n.error.empty()) return Fail(c, n.error);
  if (!accepts(name, PictureHead(*f))) return Fail(c, upload::kErrNotPicture);
  upload::TempUpload up = upload::SaveTemporary(name, *f);
  if (!up.error.empty()) return Fail(c, up.error);
  response::NewSuccess().SetData("url", up.url).Json(c);
}

}  // namespace kv::controller
