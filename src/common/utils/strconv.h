#pragma once
// Text helpers of the record handlers: id lists of delete requests, the automatic personnel
// numbers, and field names as the column display settings store them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::utils {

// Reads a separated list of signed decimal integers ("1,2,3"). An empty text gives an empty list.
// Items are not trimmed; on the first item that does not read, returns false and sets *error to
// the item, "转换失败：" and the reason.
bool StringToIntSlice(std::string_view text, std::string_view sep, std::vector<std::int64_t>* out,
                      std::string* error);

// True when the text is not empty and every character is a decimal digit: 0-9 below U+0100,
// any Unicode decimal digit (full-width digits, for example) from U+0100 upward.
bool IsNumeric(std::string_view text);

// Left-pads to `size` bytes with `fill`; a longer text keeps its last `size` bytes; a negative
// size gives "".
std::string Padl(std::string_view text, int size, char fill);

// "birth_date" -> "BirthDate", "codeId" -> "CodeId": the words between underscores, empty ones
// dropped, each with its first a-z letter capitalised.
std::string ToCamelCase(std::string_view text);

}  // namespace kv::utils
