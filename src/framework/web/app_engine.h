#pragma once
// Builds the server's engine in the start-up order: run mode, recovery, cross-origin handler,
// front end, the four upload-folder routes, then the /api route table.

#include <functional>
#include <memory>

#include "config/config.h"
#include "framework/web/engine.h"

namespace kv::web {

// Throws std::invalid_argument for a bad run mode or file-route path.
std::unique_ptr<Engine> BuildEngine(const config::Config& cfg,
                                    const std::function<void(Engine&)>& registerApi);

}  // namespace kv::web
