#pragma once
// Picture uploads. The avatar and personnel photo routes store the form file `avatarfile` in a
// subfolder of the upload folder under the current time; the records that keep pictures
// (certificates, leave, work injuries) take the form file "file" into the temporary picture
// folder and answer its path as `url`. Only a JPEG, PNG or SVG picture whose content is the kind
// its name says is taken: a part's Content-Type alone is the client's word.

#include <string>

#include "app/controller/handler_support.h"
#include "app/service/system/user_service.h"
#include "common/upload/temp_files.h"
#include "framework/response/response.h"
#include "framework/web/context.h"

namespace kv::controller {

// Stores the form file `avatarfile` in `folder` and gives its path ("/" + upFilesPath + folder
// + "/" + stored name). On a refusal answers it and returns false.
bool SavePictureUpload(web::Context& c, const std::string& folder, std::string* path);

inline constexpr const char* kErrPictureType = "文件格式不合法";

// The whole handler of a record's picture upload: answers `url` ("tempPic/<stored name>") or
// the refusal.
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
