#pragma once
// Base64 in the two alphabets the server hands out: the standard one with padding (pictures
// in JSON) and the URL-safe one without padding (token segments).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv::base64 {

// Standard alphabet, padded with "=".
std::string Encode(std::string_view bytes);

// Reads the standard alphabet with its padding: a length that is a multiple of 4, "=" only at
// the end. nullopt otherwise, with *badByte (when given) the offset of the first byte in error.
std::optional<std::string> Decode(std::string_view text, std::size_t* badByte = nullptr);

// URL-safe alphabet ("-" and "_"), no padding.
std::string EncodeUrl(std::string_view bytes);

// Reads URL-safe text with or without padding; nullopt for any other character or a length
// that no encoding produces.
std::optional<std::string> DecodeUrl(std::string_view text);

}  // namespace kv::base64
