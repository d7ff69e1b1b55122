#pragma once
// Builds the server's engine in the start-up order: run mode, recovery, cross-origin handler,
// front end, the four upload-folder routes, then the /api route table.

#include <functional>
#include <memory>

#include "config/config.h"
#include "framework/web/engine.h"

namespace kv::web {

// The private folder that uploads are spooled to while they arrive: beside the temporary
// picture folder ("tempPic/" -> "tempPic.spool/"), so a spooled file is renamed into either
// folder, and never served. "" when no temporary picture folder is configured.
std::string SpoolFolder(const config::Config& cfg);

// `crossOrigin`: the application's engine-wide handlers that run after the recovery and before
// the front end (the cross-origin handler); the engine itself knows nothing of the application.
// Throws std::invalid_argument for a bad run mode or file-route path.
std::unique_ptr<Engine> BuildEngine(const config::Config& cfg,
                                    const std::function<void(Engine&)>& registerApi,
                                    const Chain& crossOrigin = {});

}  // namespace kv::web
