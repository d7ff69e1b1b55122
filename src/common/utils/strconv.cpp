#include "common/utils/strconv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace kv::utils {

namespace {

// Parses a whole item as an optionally signed decimal int64; returns "" or the reason.
std::string ReadInt(std::string_view piece, std::int64_t* out) {
  size_t i = 0;
  bool neg = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) {
    neg = piece[i] == '-';
    ++i;
  }
  if (i == piece.size()) return "不是有效的整数";
  // Accumulate as a negative number so that INT64_MIN reads too.
  std::int64_t v = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  bool overflow = false;
  for (; i < piece.size(); ++i) {
    char c = piece[i];
    if (c < '0' || c > '9') return "不是有效的整数";
    int d = c - '0';
    if (v < kMin / 10 || v * 10 < kMin + d) {
      overflow = true;
    } else {
      v = v * 10 - d;
    }
  }
  if (overflow || (!neg && v == kMin)) return "数值超出范围";
  *out = neg ? v : -v;
  return "";
}

// Decodes one UTF-8 sequence at text[i]; an invalid one gives U+FFFD and advances one byte.
char32_t NextRune(std::string_view text, size_t& i) {
  auto b = static_cast<unsigned char>(text[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t r = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    r = (r << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMinForLen[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < kMinForLen[len] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return r;
}

// The Unicode 15.0 decimal digits (general category Nd) from U+0100 upward.
struct Range {
  char32_t lo, hi;
};
constexpr Range kDecimalDigits[] = {
    {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},     {0x966, 0x96F},
    {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},     {0xB66, 0xB6F},
    {0xBE6, 0xBEF},     {0xC66, 0xC6F},     {0xCE6, 0xCEF},     {0xD66, 0xD6F},
    {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},     {0xF20, 0xF29},
    {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},   {0x1810, 0x1819},
    {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},   {0x1A90, 0x1A99},
    {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},   {0x1C50, 0x1C59},
    {0xA620, 0xA629},   {0xA8D0, 0xA8D9},   {0xA900, 0xA909},   {0xA9D0, 0xA9D9},
    {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},   {0xFF10, 0xFF19},
    {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F}, {0x110F0, 0x110F9},
    {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9}, {0x11450, 0x11459},
    {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9}, {0x11730, 0x11739},
    {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59}, {0x11D50, 0x11D59},
    {0x11DA0, 0x11DA9}, {0x11F50, 0x11F59}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9},
    {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E4F0, 0x1E4F9}, {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

bool IsDecimalDigit(char32_t r) {
  if (r < 0x100) return r >= '0' && r <= '9';
  auto it = std::upper_bound(std::begin(kDecimalDigits), std::end(kDecimalDigits), r,
                             [](char32_t v, const Range& g) { return v < g.lo; });
  return it != std::begin(kDecimalDigits) && r <= std::prev(it)->hi;
}

}  // namespace

bool StringToIntSlice(std::string_view text, std::string_view sep, std::vector<std::int64_t>* out,
                      std::string* error) {
  out->clear();
  if (text.empty()) return true;
  std::vector<std::int64_t> ids;
  size_t start = 0;
  while (true) {
    size_t pos = sep.empty() ? std::string_view::npos : text.find(sep, start);
    std::string_view piece = text.substr(start, pos == std::string_view::npos ? pos : pos - start);
    std::int64_t v = 0;
    std::string why = ReadInt(piece, &v);
    if (!why.empty()) {
      if (error) *error = std::string(piece) + "转换失败：" + why;
      return false;
    }
    ids.push_back(v);
    if (pos == std::string_view::npos) break;
    start = pos + sep.size();
  }
  *out = std::move(ids);
  return true;
}

bool IsNumeric(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size();) {
    if (!IsDecimalDigit(NextRune(text, i))) return false;
  }
  return true;
}

std::string Padl(std::string_view text, int size, char fill) {
  if (size < 0) return "";
  auto n = static_cast<size_t>(size);
  if (text.size() > n) return std::string(text.substr(text.size() - n));
  return std::string(n - text.size(), fill) + std::string(text);
}

std::string ToCamelCase(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t pos = text.find('_', start);
    if (pos == std::string_view::npos) pos = text.size();
    std::string_view piece = text.substr(start, pos - start);
    if (!piece.empty()) {
      char first = piece[0];
      out += (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
      out.append(piece.substr(1));
    }
    start = pos + 1;
  }
  return out;
}

}  // namespace kv::utils
