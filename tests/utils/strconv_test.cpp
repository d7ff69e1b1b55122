#include "common/utils/strconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::utils {
namespace {

TEST(StringToIntSlice, ReadsListsAndNamesTheFirstBadPiece) {
  struct Case {
    std::string text, sep;
    bool ok;
    std::vector<std::int64_t> ids;
    std::string errorStart;  // the error begins with the failing item and the fixed text
  };
  const Case cases[] = {
      {"1,2,3", ",", true, {1, 2, 3}, ""},
      {"", ",", true, {}, ""},
      {"42", ",", true, {42}, ""},
      {"-7,+8", ",", true, {-7, 8}, ""},
      {"9223372036854775807,-9223372036854775808", ",", true, {INT64_MAX, INT64_MIN}, ""},
      {"1;;2", ";;", true, {1, 2}, ""},
      {"1, 2", ",", false, {}, " 2转换失败："},
      {"1,,2", ",", false, {}, "转换失败："},
      {"1,2,", ",", false, {}, "转换失败："},
      {",1", ",", false, {}, "转换失败："},
      {"1,x,y", ",", false, {}, "x转换失败："},
      {"9223372036854775808", ",", false, {}, "9223372036854775808转换失败："},
      {"1.5", ",", false, {}, "1.5转换失败："},
      {"-", ",", false, {}, "-转换失败："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::int64_t> out = {99};
    std::string err;
    bool ok = StringToIntSlice(c.text, c.sep, &out, &err);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.ids);
      EXPECT_TRUE(err.empty());
    } else {
      EXPECT_TRUE(out.empty()) << "no partial list on failure";
      EXPECT_EQ(err.rfind(c.errorStart, 0), 0u) << err;
      EXPECT_GT(err.size(), c.errorStart.size()) << "a reason follows the fixed text";
    }
  }
}

TEST(IsNumeric, AsciiBelow256AndUnicodeDigitsAbove) {
  struct Case {
    std::string text;
    bool want;
  };
  const Case cases[] = {
      {"", false},
      {"0012", true},
      {"12a", false},
      {"１２３", true},  // full-width digits
      {"١٢٣", true},     // Arabic-Indic digits
      {"१२", true},      // Devanagari digits
      {"𝟘𝟙", true},      // mathematical double-struck digits (outside the BMP)
      {"12 ", false},
      {"-1", false},
      {"1.0", false},
      {"\xb2", false},              // a stray byte is no character, let alone a digit
      {"\xc2\xb2", false},          // superscript two: below 256 only 0-9 count
      {"\xc2\xbd", false},          // one half
      {"一二", false},              // CJK numerals are not decimal digits
      {"Ⅻ", false},                 // a Roman numeral is a number but no decimal digit
      {"\xef\xbc\x91\xff", false},  // a valid digit followed by an invalid byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumeric(c.text), c.want) << c.text;
  }
}

TEST(Padl, PadsCutsAndCountsBytes) {
  struct Case {
    std::string text;
    int size;
    char fill;
    std::string want;
  };
  const Case cases[] = {
      {"7", 4, '0', "0007"},    {"12345", 3, '0', "345"}, {"", 2, '0', "00"},
      {"1234", 4, '0', "1234"}, {"12", 0, '0', ""},       {"", 0, '0', ""},
      {"12", -1, '0', ""},      {"", -3, '0', ""},        {"ab", 5, ' ', "   ab"},
      {"张", 5, '0', "00张"},  // three bytes of UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Padl(c.text, c.size, c.fill), c.want) << c.text << "/" << c.size;
  }
}

TEST(ToCamelCase, SplitsAtUnderscoresAndCapitalisesAsciiLetters) {
  const std::pair<std::string, std::string> cases[] = {
      {"birth_date", "BirthDate"},
      {"codeId", "CodeId"},
      {"_a__b", "AB"},
      {"a_", "A"},
      {"", ""},
      {"___", ""},
      {"dept_2_name", "Dept2Name"},
      {"ID", "ID"},
      {"bid", "Bid"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ToCamelCase(in), want) << in;
}

}  // namespace
}  // namespace kv::utils
