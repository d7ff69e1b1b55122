/*
 * Hands an address to xdg-open and reports a failed start as text.
 */
#include "platform/browser.h"

namespace kv::platform {

std::string OpenBrowser(const std::string& url, ProcessRunner& runner) {
  StartResult r = runner.Start({"xdg-open", url});
  return r.ok() ? "" : r.error;
}

}  // namespace kv::platform
