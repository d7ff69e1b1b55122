#pragma once
// Small pieces every controller's handlers share.

#include <charconv>
#include <cstdint>
#include <string>

#include "framework/response/response.h"
#include "framework/web/context.h"

namespace kv::controller {

// A path id that is not a number counts as 0.
inline std::int64_t PathId(const web::Context& c, const char* name) {
  std::string text = c.Param(name);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return (ec != std::errc() || end != text.data() + text.size()) ? 0 : v;
}

// Answers an error reply with the text.
inline void Fail(web::Context& c, const std::string& msg) {
  response::NewError().SetMsg(msg).Json(c);
}

}  // namespace kv::controller
