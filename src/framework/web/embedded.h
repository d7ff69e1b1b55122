#pragma once
// The browser application's files, compiled into the executable (see cmake/embed_web.cmake).

#include <cstddef>

namespace kv::web {

struct EmbeddedFile {
  const char* path;  // relative to the application's root, "/"-separated
  const char* data;
  std::size_t size;
};

// Terminated by an entry whose path is null.
extern const EmbeddedFile kEmbeddedFiles[];

}  // namespace kv::web
