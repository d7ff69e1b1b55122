#pragma once
// Files of the tests: one scratch folder per test process (removed at exit), whole-file reads
// and writes, and the Python helper scripts of the tests run with their output collected.

#include <string>
#include <vector>

namespace kvtest {

// The scratch folder of this test process: made on first use under the system's temporary
// folder, removed with everything in it when the process exits.
const std::string& ScratchRoot();
// A new, empty folder in the scratch folder.
std::string ScratchDir();
// A path in the scratch folder that no other call gives; its file name ends in `name`.
std::string ScratchFile(const std::string& name);

// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes the bytes to a file; false when that fails.
bool WriteFile(const std::string& path, const std::string& bytes);

struct ScriptRun {
  int status = -1;     // the wait status; 0 when the script ended with exit code 0
  std::string output;  // what it wrote to its standard output
};
// Runs /usr/bin/python3 with a script of the source tree (e.g. "tests/support/workbook.py") and
// the arguments, each passed as one word.
ScriptRun RunPython(const std::string& script, const std::vector<std::string>& args);

}  // namespace kvtest
