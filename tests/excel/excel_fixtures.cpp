#include "excel/excel_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kv::excel::test {

namespace fs = std::filesystem;

namespace {

const char* kPython = "/usr/bin/python3";

std::string ScriptPath(const char* name) {
  return std::string(KV_SOURCE_DIR) + "/tests/excel/" + name;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

struct TempRoot {
  std::string path;
  TempRoot() {
    std::string tmpl = (fs::temp_directory_path() / "kv-excel-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TempRoot& Root() {
  static TempRoot root;
  return root;
}

}  // namespace

const std::string& FixtureDir() {
  static const std::string dir = [] {
    std::string d = Root().path + "/fixtures";
    std::string cmd =
        std::string(kPython) + " " + Quote(ScriptPath("make_fixtures.py")) + " " + Quote(d);
    if (std::system(cmd.c_str()) != 0) {
      ADD_FAILURE() << "fixture generation failed: " << cmd;
    }
    return d;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

std::string ScratchDir() {
  static int counter = 0;
  std::string d = Root().path + "/scratch" + std::to_string(++counter);
  fs::create_directories(d);
  return d;
}

nlohmann::json OpenpyxlDump(const std::string& xlsxPath) {
  std::string cmd =
      std::string(kPython) + " " + Quote(ScriptPath("dump_xlsx.py")) + " " + Quote(xlsxPath);
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), &::pclose);
  std::string out;
  std::array<char, 65536> buf;
  while (p) {
    std::size_t n = std::fread(buf.data(), 1, buf.size(), p.get());
    if (n == 0) break;
    out.append(buf.data(), n);
  }
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded()) {
    ADD_FAILURE() << "openpyxl could not read " << xlsxPath << ": " << out.substr(0, 500);
    return nlohmann::json::object();
  }
  return j;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace kv::excel::test
