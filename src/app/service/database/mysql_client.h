#pragma once
// Running the MySQL client programs of backup and restore against the configured database.
// The password never stands on the command line or in the environment: it goes into a
// temporary option file (mode 0600, created exclusively in a fresh 0700 folder inside the
// runtime folder's private folder kClientOptionDir) that the client reads through its first
// argument and that is removed again on every way out; what a killed run left there is removed
// at the next start (RemoveLeftovers, leftovers.h).
//
//   int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
//   std::string err = RunMysqlClient(config::Data.mysql, dumpPath, {}, -1, out);
//   // "" on success, else "exit status 2", "fork/exec ...", or why the option file failed

#include <mutex>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/process.h"

namespace kv::service::database {

// The private folder (mode 0700) of the option files, relative to the working folder.
inline constexpr const char* kClientOptionDir = ".mysql-client";

// Creates `folder` (one level) with mode 0700, or makes an existing one 0700; a link or a
// file in its place fails. "" or the failure's text.
std::string MakePrivateFolder(const std::string& folder);

// Removes everything inside `folder` (not the folder; links are removed, not followed).
void RemoveFolderContent(const std::string& folder);

// Serialises every backup (by hand or scheduled) and every restore of the process.
std::mutex& MaintenanceMutex();

// The option file's content: the [client] group with the password quoted, backslash, double
// quote and line breaks escaped (unquoted, a '#' would start a comment).
std::string ClientOptionText(const std::string& password);

// The client's arguments after the program: the option file, `leading` (e.g. "--sandbox"),
// then "-h" host, "-P" port, "-u" username, "--default-character-set=utf8mb4", database.
std::vector<std::string> ClientArguments(const config::Mysql& cfg, const std::string& optionFile,
                                         const std::vector<std::string>& leading);

// Writes the option file, runs `program` with standard input `inFd` and standard output `outFd`
// (-1: none), waits for it and removes the option file. Returns "" when the client ended with
// status 0, else the failure's text.
std::string RunMysqlClient(const config::Mysql& cfg, const std::string& program,
                           const std::vector<std::string>& leading, int inFd, int outFd,
                           platform::ProcessRunner& runner = platform::SystemRunner());

// "<what> <path>: <reason>" for a failed file operation, the reason from errno.
std::string FileErrorText(const char* what, const std::string& path, int err);

}  // namespace kv::service::database
