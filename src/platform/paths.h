#pragma once
// The executable's path, the working folder and simple file tests.

#include <optional>
#include <string>

namespace kv::platform {

// Full path of the running executable; nullopt when it cannot be determined.
std::optional<std::string> ExecutablePath();

// The working folder; nullopt when it cannot be determined.
std::optional<std::string> WorkingDir();

// An entry of any kind exists at the path.
bool Exists(const std::string& path);

// An entry exists at the path and is not a folder.
bool FileExists(const std::string& path);

}  // namespace kv::platform
