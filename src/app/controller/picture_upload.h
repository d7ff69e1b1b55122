#pragma once
// The picture upload of the avatar and personnel photo routes: the form file `avatarfile`
// stored in a subfolder of the upload folder under the current time.

#include <string>

#include "framework/web/context.h"

namespace kv::controller {

// Stores the form file `avatarfile` in `folder` and gives its path ("/" + upFilesPath + folder
// + "/" + stored name). A file is taken only when its content is a JPEG, PNG or SVG picture of
// the kind its name says: a part's Content-Type alone is the client's word. On a refusal
// answers it and returns false.
bool SavePictureUpload(web::Context& c, const std::string& folder, std::string* path);

}  // namespace kv::controller
