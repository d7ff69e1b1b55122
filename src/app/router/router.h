#pragma once
// The /api route table.

#include "framework/web/engine.h"

namespace kv::router {

// Opens the /api group on the engine and registers every route family into it.
void Register(web::Engine& engine);

}  // namespace kv::router
