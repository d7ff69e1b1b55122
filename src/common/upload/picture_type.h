#pragma once
// The checks of uploads: the client's file name cleaned before anything else reads it, and the
// picture rules of the routes that take pictures only. A picture is told by its content's first
// bytes, never by the name or the part's Content-Type alone (both are the client's word).

#include <string>
#include <string_view>

namespace kv::upload {

// "文件格式不合法": the answer to an upload that is no picture.
inline constexpr const char* kErrNotPicture = "文件格式不合法";

// The client's file name without its control characters (U+0000-U+001F, U+007F and the C1
// controls U+0080-U+009F): a NUL would cut the name on disk. A name left empty is "file".
std::string CleanClientName(std::string_view clientName);

// Whether the name (its last path element after "/" or "\") ends in .jpg .jpeg .png .gif .bmp
// or .webp, any letter case.
bool IsPictureName(const std::string& clientName);

// The picture kind of a file's first bytes (16 suffice): "jpeg", "png", "gif", "bmp", "webp",
// or "" for anything else.
std::string RasterKindOfHead(std::string_view head);

// The rule of the leave and injury pictures: a picture name whose content is one of the kinds
// of RasterKindOfHead.
bool IsRecordPicture(const std::string& cleanName, std::string_view head);

}  // namespace kv::upload
