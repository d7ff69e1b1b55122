#pragma once
// A small service manager: a server program that, once installed and started, runs on after the
// program ends, as the private MySQL server does when it had to be brought up as a service.
// Every operation answers like a service-control command: an exit status (0 on success) and an
// output text, which is what the bootstrap's decisions rest on.

#include <string>
#include <vector>

#include "platform/process.h"

namespace kv::platform {

inline constexpr const char* kMysqlServiceName = "kvrsSql";

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Status 0 when the service is installed; the output then holds "RUNNING" while it runs.
  virtual CommandResult Query(const std::string& name) = 0;
  // Starts an installed service. Fails with "already been started" in the output when it runs.
  virtual CommandResult Start(const std::string& name) = 0;
  // Stops a running service and waits until it has ended.
  virtual CommandResult Stop(const std::string& name) = 0;
  // Installs the service with the command line that starts it.
  virtual CommandResult Install(const std::string& name,
                                const std::vector<std::string>& command) = 0;
  virtual CommandResult Remove(const std::string& name) = 0;
};

// The Linux form: "installed" is a record file <folder>/<name>.service holding the command line
// and, while started, the pid. Start runs the command detached in a session of its own (not
// bound to the program's lifetime) with its output appended to <folder>/<name>.log; the
// service runs while that pid is alive with the recorded command line; Stop sends SIGTERM and
// waits; Remove deletes the record.
class RecordServiceManager : public ServiceManager {
 public:
  explicit RecordServiceManager(std::string folder, ProcessRunner& runner = SystemRunner());

  CommandResult Query(const std::string& name) override;
  CommandResult Start(const std::string& name) override;
  CommandResult Stop(const std::string& name) override;
  CommandResult Install(const std::string& name, const std::vector<std::string>& command) override;
  CommandResult Remove(const std::string& name) override;

  std::string RecordPath(const std::string& name) const;

 private:
  struct Record {
    std::vector<std::string> command;
    long pid = 0;
  };
  bool Load(const std::string& name, Record& rec) const;
  bool Save(const std::string& name, const Record& rec, std::string& error) const;
  static bool Running(const Record& rec);

  std::string folder_;
  ProcessRunner& runner_;
};

}  // namespace kv::platform
