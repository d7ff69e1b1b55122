#include "common/upload/picture_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace kv::upload {

bool IsPictureName(const std::string& clientName) {
  static constexpr std::array<std::string_view, 6> kExtensions = {".jpg", ".jpeg", ".png",
                                                                  ".gif", ".bmp",  ".webp"};
  std::string name = clientName.substr(clientName.find_last_of("/\\") + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

}  // namespace kv::upload
