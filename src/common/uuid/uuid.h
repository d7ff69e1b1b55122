#pragma once
// Random identifiers drawn from the system's cryptographic random source.

#include <cstddef>
#include <optional>
#include <string>

namespace kv::uuid {

// Fills buf with n bytes from the kernel's random source. Returns false (and the reason in
// *error) when the source fails; the buffer's content is then unusable.
bool FillRandom(void* buf, std::size_t n, std::string* error = nullptr);

// Replaces the random source (nullptr restores the kernel's). Tests use it to make the source
// fail; set it before other threads draw.
using RandomSource = bool (*)(void* buf, std::size_t n, std::string* error);
void SetRandomSource(RandomSource source);

// A version-4 UUID in its 36-character lowercase text form, or nullopt when the random source
// fails (the reason in *error). Never an empty or partly random id.
std::optional<std::string> New(std::string* error = nullptr);

}  // namespace kv::uuid
