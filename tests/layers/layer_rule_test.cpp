// The layer rule of the source tree: platform <- config <- framework <- common <- app <- main.
// A file includes only its own layer and those to its left; every quoted include under src/ is
// read, and one that points up a layer fails the test with its file, line and include.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers in order; a layer may include itself and those before it.
constexpr std::array<std::string_view, 6> kLayers = {"platform", "config", "framework",
                                                     "common",   "app",    "main"};

// The layer of a path below src/ ("framework/dal/db.h" -> 2), -1 for none.
int LayerOf(const std::string& relative) {
  const std::string first = relative.substr(0, relative.find('/'));
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    if (first == kLayers[i]) return static_cast<int>(i);
  return -1;
}

struct UpwardInclude {
  std::string file;  // below src/
  int line = 0;
  std::string include;
  std::string Text() const {
    return file + ":" + std::to_string(line) + ": #include \"" + include + "\"";
  }
};

// Every quoted include under `src` that names a file of a layer after the including file's.
// An include is taken from the tree's root ("app/router/router.h"); one found only beside the
// including file is of that file's own layer; third-party headers belong to no layer.
std::vector<UpwardInclude> UpwardIncludes(const fs::path& src) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<UpwardInclude> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inc") continue;
    const std::string file = entry.path().lexically_relative(src).generic_string();
    const int own = LayerOf(file);
    if (own < 0) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (!std::regex_search(text, m, kInclude)) continue;
      const std::string include = m[1];
      if (!fs::exists(src / include) && fs::exists(entry.path().parent_path() / include)) continue;
      const int target = LayerOf(include);
      if (target > own) out.push_back({file, line, include});
    }
  }
  std::sort(out.begin(), out.end(), [](const UpwardInclude& a, const UpwardInclude& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return out;
}

std::string Listed(const std::vector<UpwardInclude>& found) {
  std::string s;
  for (const auto& f : found) s += "\n  " + f.Text();
  return s;
}

class LayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kv-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  fs::path root_;
};

TEST_F(LayerFixture, AnIncludeUpALayerIsNamedWithItsFileAndLine) {
  Write("platform/process.h", "#pragma once\n");
  Write("config/config.h", "#pragma once\n#include \"platform/process.h\"\n");
  Write("framework/dal/db.h", "#pragma once\n#include \"config/config.h\"\n#include <mysql.h>\n");
  Write("common/excel/sheet.cpp", "#include \"framework/dal/db.h\"\n#include \"helper.h\"\n");
  Write("common/excel/helper.h", "#pragma once\n");
  Write("app/service/x.cpp", "#include \"common/excel/sheet.h\"\n#include \"httplib.h\"\n");
  Write("main/main.cpp", "#include \"app/service/x.h\"\n#include \"platform/process.h\"\n");
  EXPECT_TRUE(UpwardIncludes(root_).empty()) << Listed(UpwardIncludes(root_));

  // Planted: the platform layer reaching the application, and the engine reaching common/.
  Write("platform/process.cpp",
        "#include \"platform/process.h\"\n\n  #  include \"app/service/x.h\"  // planted\n");
  Write("framework/web/engine.cpp",
        "#include \"framework/dal/db.h\"\n#include \"common/excel/sheet.h\"\n");
  Write("config/config.cpp", "#include \"main/main.h\"\n");
  const auto found = UpwardIncludes(root_);
  ASSERT_EQ(found.size(), 3u) << Listed(found);
  EXPECT_EQ(found[0].Text(), "config/config.cpp:1: #include \"main/main.h\"");
  EXPECT_EQ(found[1].Text(), "framework/web/engine.cpp:2: #include \"common/excel/sheet.h\"");
  EXPECT_EQ(found[2].Text(), "platform/process.cpp:3: #include \"app/service/x.h\"");
}

TEST(LayerRule, NoIncludeUnderSrcPointsUpALayer) {
  const fs::path src = fs::path(KV_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src / "platform")) << src;
  const auto found = UpwardIncludes(src);
  EXPECT_TRUE(found.empty()) << "includes against the layer order "
                                "(platform <- config <- framework <- common <- app <- main):"
                             << Listed(found);
}

}  // namespace
