/*
 * Gives tests throwaway paths, whole-file reads and writes, and a way to run Python scripts.
 * ScratchDir and ScratchFile number their paths under the one temporary folder that ScratchRoot
 * creates on first use. RunPython quotes each word before the shell sees it and collects the
 * script's standard output.
 */
#include "support/files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace kvtest {

namespace fs = std::filesystem;

namespace {

// One word for the shell, whatever it holds.
std::string Quote(const std::string& s) {
  // A single quote inside the word closes the quoting, adds an escaped quote and reopens it: a'b
  // becomes 'a'\''b'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

const std::string& ScratchRoot() {
  static const TempDir root;
  return root.path();
}

std::string ScratchDir() {
  static int counter = 0;
  std::string d = ScratchRoot() + "/scratch" + std::to_string(++counter);
  fs::create_directories(d);
  return d;
}

std::string ScratchFile(const std::string& name) {
  // The number keeps two calls with the same name apart; no file is created here.
  static int counter = 0;
  return ScratchRoot() + "/" + std::to_string(++counter) + "-" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

ScriptRun RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::string cmd = "/usr/bin/python3 " + Quote(SourceDir() + "/" + script);
  for (const auto& a : args) cmd += " " + Quote(a);
  ScriptRun run;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return run;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.output.append(buf, n);
  // This is the wait status, not the exit code: on Linux, exit code 1 arrives as 256.
  run.status = ::pclose(p);
  return run;
}

}  // namespace kvtest
