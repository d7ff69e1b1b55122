/*
 * Checks the trimming of ASCII white space and printf-style formatting into a string.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::utils {
namespace {

TEST(TrimAsciiSpace, DropsAsciiWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, want;
  };
  // The last row passes an explicit length because a plain literal would end at its first NUL; NUL
  // is not white space and must stay.
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  a b  ", "a b"},
      {"\r\n203.0.113.7\n", "203.0.113.7"},
      {"x", "x"},
      {"\u3000a\u3000", "\u3000a\u3000"},  // an ideographic space is no ASCII space
      {std::string("\0a\0", 3), std::string("\0a\0", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimAsciiSpace(c.in), c.want) << c.in;
}

TEST(Format, GivesTheWholeTextWhateverItsLength) {
  EXPECT_EQ(Format("%s（%d）", "启动", 3), "启动（3）");
  EXPECT_EQ(Format("%s", ""), "");
  EXPECT_EQ(Format("100%%"), "100%");
  // The 100002 characters of the result must not be cut at a fixed buffer size.
  std::string long_text(100000, 'x');
  EXPECT_EQ(Format("[%s]", long_text.c_str()), "[" + long_text + "]");
}

}  // namespace
}  // namespace kv::utils
