#pragma once
// The process host: administrator rights and the binding of children to the program.

#include <string>

namespace kv::platform {

// Nothing the program does here needs root, so the rights it runs with always suffice and no
// elevated relaunch happens.
bool IsAdmin();

// Ties every child started from now on to the program's lifetime (the spawner thread of
// process.h, whose children get SIGKILL when the program ends). Prints the failure line and
// returns false when that is not possible; children may then be left behind.
bool SetupJob();

}  // namespace kv::platform
