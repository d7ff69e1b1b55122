/*
 * Reports sufficient rights unconditionally and starts the spawner thread, turning a failure into
 * a console line.
 */
#include "platform/host.h"

#include "platform/console_log.h"
#include "platform/process.h"

namespace kv::platform {

bool IsAdmin() { return true; }

bool SetupJob() {
  std::string error;
  if (StartSpawner(&error)) return true;
  console::Printf("创建作业对象失败（停止时子进程可能残留）：%s", error.c_str());
  return false;
}

}  // namespace kv::platform
