#pragma once
// The one check of the record kinds that take pictures only (leave, injuries, certificates):
// the client's file name must end in a picture extension, in any case. Uploads that pass are
// stored through SaveTemporary like any other file.

#include <string>

namespace kv::upload {

// "文件格式不合法": the answer to an upload that is no picture.
inline constexpr const char* kErrNotPicture = "文件格式不合法";

// Whether the name (its last path element after "/" or "\") ends in .jpg .jpeg .png .gif .bmp
// or .webp, any letter case.
bool IsPictureName(const std::string& clientName);

}  // namespace kv::upload
