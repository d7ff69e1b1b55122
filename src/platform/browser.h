#pragma once
// Opening an address in the user's default browser.

#include <string>

#include "platform/process.h"

namespace kv::platform {

// Starts "xdg-open" with the address as its one argument, without waiting for it. Returns the
// empty text on success, else why it could not be started.
std::string OpenBrowser(const std::string& url, ProcessRunner& runner = SystemRunner());

}  // namespace kv::platform
