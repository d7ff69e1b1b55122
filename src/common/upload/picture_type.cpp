/*
 * Judges an upload by two independent signs, the extension of its name and the signature in its
 * first bytes. IsRecordPicture demands both but does not compare them, so a .png name with JPEG
 * content passes. It expects a name that has already been through CleanClientName.
 */
#include "common/upload/picture_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace kv::upload {

std::string CleanClientName(std::string_view clientName) {
  std::string out;
  out.reserve(clientName.size());
  for (std::size_t i = 0; i < clientName.size(); ++i) {
    auto c = static_cast<unsigned char>(clientName[i]);
    if (c < 0x20 || c == 0x7f) continue;
    // U+0080-U+009F in UTF-8: C2 80 .. C2 9F.
    if (c == 0xC2 && i + 1 < clientName.size()) {
      auto next = static_cast<unsigned char>(clientName[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        // The second byte has to go too, or a stray continuation byte would make the name invalid
        // UTF-8. Other C2 pairs, such as C2 A9 for ©, are kept.
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out.empty() ? "file" : out;
}

bool IsPictureName(const std::string& clientName) {
  static constexpr std::array<std::string_view, 6> kExtensions = {".jpg", ".jpeg", ".png",
                                                                  ".gif", ".bmp",  ".webp"};
  // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
  // taken.
  std::string name = clientName.substr(clientName.find_last_of("/\\") + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  // Only the last extension counts: "a.png.exe" gives ".exe" and is refused.
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

std::string RasterKindOfHead(std::string_view h) {
  // substr stops at the end of the data, so a short or empty head simply compares unequal.
  auto starts = [&](std::string_view sig) { return h.substr(0, sig.size()) == sig; };
  if (starts("\xFF\xD8\xFF")) return "jpeg";
  if (starts(std::string_view("\x89PNG\r\n\x1A\n", 8))) return "png";
  if (starts("GIF87a") || starts("GIF89a")) return "gif";
  if (h.size() >= 12 && starts("RIFF") && h.substr(8, 4) == "WEBP") return "webp";
  // "BM", then the size of the header that follows the 14-byte file header: one of the known
  // ones, so that a text that merely begins with "BM" is no bitmap.
  if (h.size() >= 18 && starts("BM")) {
    std::uint32_t dib = 0;
    // The field is little-endian, so the highest byte is taken first: 28 00 00 00 at offset 14
    // gives 40.
    for (int i = 3; i >= 0; --i) dib = dib << 8 | static_cast<unsigned char>(h[14 + i]);
    for (std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
      if (dib == known) return "bmp";
    }
  }
  return "";
}

bool IsRecordPicture(const std::string& cleanName, std::string_view head) {
  return IsPictureName(cleanName) && !RasterKindOfHead(head).empty();
}

}  // namespace kv::upload
