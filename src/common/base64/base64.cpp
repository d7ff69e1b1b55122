/*
 * Converts bytes to base64 and back in two alphabets. Both encoders share EncodeWith and differ
 * only in alphabet and padding. The decoders look symbols up in tables built at compile time, but
 * work differently: Decode goes by groups of four and can report where the text is wrong, while
 * DecodeUrl streams bits and accepts an incomplete last group.
 */
#include "common/base64/base64.h"

#include <array>
#include <cstdint>

namespace kv::base64 {

namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string EncodeWith(std::string_view in, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs under two bytes. "Man"
  // is 0x4D616E and gives "TWFu".
  for (; i + 2 < in.size(); i += 3) {
    std::uint32_t v =
        (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8) | std::uint8_t(in[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  std::size_t rest = in.size() - i;
  if (rest == 1) {
    // One byte fills two symbols, the last four bits being zero: "M" gives "TQ", or "TQ==" padded.
    std::uint32_t v = std::uint8_t(in[i]) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    // Two bytes fill three symbols: "Ma" gives "TWE", or "TWE=" padded.
    std::uint32_t v = (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}

// There is an entry for each byte value, with -1 for bytes outside the alphabet. The index is cast
// to unsigned char because a plain char may be negative.
constexpr std::array<int, 256> TableOf(const char* alphabet) {
  std::array<int, 256> t{};
  for (auto& x : t) x = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
  return t;
}
constexpr std::array<int, 256> UrlTable() { return TableOf(kUrl); }

}  // namespace

std::string Encode(std::string_view bytes) { return EncodeWith(bytes, kStd, true); }

std::string EncodeUrl(std::string_view bytes) { return EncodeWith(bytes, kUrl, false); }

std::optional<std::string> Decode(std::string_view text, std::size_t* badByte) {
  static constexpr std::array<int, 256> kTable = TableOf(kStd);
  auto fail = [&](std::size_t at) -> std::optional<std::string> {
    if (badByte) *badByte = at;
    return std::nullopt;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t q = 0; q < text.size(); q += 4) {
    std::uint32_t acc = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::size_t at = q + k;
      // A short last group is reported at the end of the text, one past its last byte.
      if (at >= text.size()) return fail(text.size());
      char c = text[at];
      if (c == '=') {
        // Padding closes the last group only, after at least two symbols.
        if (k < 2 || q + 4 != text.size()) return fail(at);
        ++pad;
        // Padding shifts in zero bits, so the real bytes keep their places in the 24-bit group.
        acc <<= 6;
        continue;
      }
      int v = kTable[static_cast<unsigned char>(c)];
      // A symbol after padding is an error as well: "TQ=x" fails at offset 3.
      if (v < 0 || pad) return fail(at);
      acc = (acc << 6) | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>((acc >> 16) & 0xFF);
    // Each "=" takes away one output byte: "TQ==" yields one, "TWE=" two.
    if (pad < 2) out += static_cast<char>((acc >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(acc & 0xFF);
  }
  return out;
}

std::optional<std::string> DecodeUrl(std::string_view text) {
  static constexpr std::array<int, 256> kTable = UrlTable();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One symbol left over holds only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = kTable[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // At most 6 bits wait between symbols. For "TQ" there are 12 after the second symbol; the
    // upper 8 give "M" and the last 4 are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace kv::base64
