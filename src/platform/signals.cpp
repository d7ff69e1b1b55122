#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace kv::platform {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void BlockStopSignals() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StartSignalWatcher(std::function<void()> onSignal, std::string* error) {
  try {
    std::thread([onSignal = std::move(onSignal)] {
      sigset_t set = StopSignals();
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      int sig = 0;
      while (sigwait(&set, &sig) != 0) {
      }
      if (onSignal) onSignal();
      std::fflush(nullptr);
      // Ends at once, as on the other exit paths: open requests are cut off and the shared
      // handles are not closed, so no destructor runs while other threads still use them.
      _exit(0);
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace kv::platform
