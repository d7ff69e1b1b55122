#pragma once

#include "framework/web/context.h"

namespace kv::middleware {

// Sets the five cross-origin headers; answers OPTIONS with 204 and no body.
void Cors(web::Context& c);

}  // namespace kv::middleware
