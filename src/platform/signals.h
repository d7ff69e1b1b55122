#pragma once
// The stop signals: SIGINT (Ctrl-C), SIGTERM and SIGHUP (the terminal closing, the analogue of
// closing the console window).

#include <functional>
#include <string>

namespace kv::platform {

// Blocks the stop signals in the calling thread. Called first thing in main, before any other
// thread exists, so that every thread inherits the mask and only the watcher receives them.
void BlockStopSignals();

// Starts the signal watcher: a thread that waits for the first stop signal, runs `onSignal`
// (the program passes ShutdownChildren) and ends the process with status 0. Returns false with
// the reason when the thread cannot be created.
bool StartSignalWatcher(std::function<void()> onSignal, std::string* error = nullptr);

}  // namespace kv::platform
