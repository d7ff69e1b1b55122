/*
 * Checks how a field value becomes an export cell and how a record's field is found by a column
 * name. FormatExportValue is first tested alone, over the kinds of value and over time zones. The
 * lookups then run on EmployeeRow, whose kFields tuple joins the entries of Person with its own,
 * and each value found goes through FormatExportValue before it is compared.
 */
#include "common/utils/export_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kv::utils {
namespace {

using datetime::Date;
using datetime::Datetime;
using datetime::TimePoint;

// Gives a marker when the cell holds something other than text, so a wrong kind shows up as a
// failed comparison instead of an exception from std::get.
std::string Text(const CellValue& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? *s : "<not text>";
}

TEST(FormatExportValue, ByKindOfValue) {
  // Date and Datetime are both built from a local point in time, and the type decides the layout:
  // the Date is expected as the day alone, the Datetime with its clock time.
  Date day = *TimePoint::Local(2024, 3, 5);
  Datetime moment = *TimePoint::Local(2024, 3, 5, 8, 30, 15);
  struct Case {
    const char* name;
    FieldValue in;
    CellValue want;
  };
  // Comparing variants compares the alternative as well as the value, so an integer zero must stay
  // an integer and may not turn into the text "0" or an empty cell. The largest unsigned row,
  // 18446744073709551615, does not fit a signed 64-bit integer and has to keep its unsigned kind.
  const Case cases[] = {
      {"null", FieldValue{}, std::string()},
      {"true", true, std::string("是")},
      {"false", false, std::string()},
      {"integer zero stays", std::int64_t{0}, std::int64_t{0}},
      {"integer", std::int64_t{-42}, std::int64_t{-42}},
      {"unsigned", std::uint64_t{18446744073709551615ull}, std::uint64_t{18446744073709551615ull}},
      {"real zero", 0.0, std::string()},
      {"negative real zero", -0.0, std::string()},
      {"real", 2.5, 2.5},
      {"text", std::string("张三"), std::string("张三")},
      {"empty text", std::string(), std::string()},
      {"zero decimal", *Decimal::Parse("0.00"), std::string()},
      {"decimal exactly", *Decimal::Parse("1234567890.125"), std::string("1234567890.125")},
      {"zero date", Date(), std::string()},
      {"date", day, std::string("2024-03-05")},
      {"zero datetime", Datetime(), std::string()},
      {"datetime", moment, std::string("2024-03-05 08:30:15")},
      {"plain point in time", TimePoint(moment), std::string("2024-03-05")},
      {"zero point in time", TimePoint(), std::string()},
      {"json list", nlohmann::json::array({1, 2}), std::string("[1,2]")},
      {"json text", nlohmann::json("x"), std::string("x")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatExportValue(c.in), c.want) << c.name;
  }
  // NaN is unequal to itself, so a row in the table above would fail even for the right result.
  // The kind is asserted first because std::get throws on another alternative.
  auto nan = FormatExportValue(std::numeric_limits<double>::quiet_NaN());
  ASSERT_TRUE(std::holds_alternative<double>(nan)) << "not-a-number passes unchanged";
  EXPECT_TRUE(std::isnan(std::get<double>(nan)));
}

TEST(FormatExportValue, DatesInTheirOwnZone) {
  // 00:30 on 5 March at UTC+9 is still 4 March in Shanghai.
  auto t = TimePoint::WithOffset({2024, 3, 5, 0, 30, 0}, 9 * 3600);
  ASSERT_TRUE(t);
  // Converting to Shanghai time, one hour behind UTC+9, would give 23:30 on 4 March, so both
  // results show that the value's own offset is used for printing.
  EXPECT_EQ(Text(FormatExportValue(Date(*t))), "2024-03-05");
  EXPECT_EQ(Text(FormatExportValue(Datetime(*t))), "2024-03-05 00:30:00");
}

// A list row as the exports read it, with a record embedded through its declaration.
struct Person {
  std::string Name;
  Date BirthDate;
  // Each entry ties a member pointer to two names, and the lookups below reach BirthDate through
  // either of them.
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&Person::Name, "name", "name"},
                      dal::Field{&Person::BirthDate, "birth_date", "birthDate"});
};
struct EmployeeRow : Person {
  std::int64_t Id = 0;
  std::string Bid;
  std::string CName;
  std::string OldDepartment;
  bool HukouAttached = false;
  double ServiceYears = 0;
  Decimal Salary;
  std::optional<std::int64_t> CodeId;
  std::vector<std::string> Tags;
  std::string Password;  // stored, never sent
  // The entries of Person hold pointers to Person members, which also work on an EmployeeRow
  // because it derives from Person. Tags has an empty first name and is still found as "tags";
  // Password has an empty second name and must not be found at all.
  static constexpr auto kFields = std::tuple_cat(
      Person::kFields,
      std::make_tuple(dal::Field{&EmployeeRow::Id, "id", "ID"},
                      dal::Field{&EmployeeRow::Bid, "bid", "bid"},
                      dal::Field{&EmployeeRow::CName, "c_name", "cName"},
                      dal::Field{&EmployeeRow::OldDepartment, "old_department", "oldDepartment"},
                      dal::Field{&EmployeeRow::HukouAttached, "hksfgk", "hksfgk"},
                      dal::Field{&EmployeeRow::ServiceYears, "gl", "gl"},
                      dal::Field{&EmployeeRow::Salary, "salary", "salary"},
                      dal::Field{&EmployeeRow::CodeId, "code_id", "codeId"},
                      dal::Field{&EmployeeRow::Tags, "", "tags"},
                      dal::Field{&EmployeeRow::Password, "password", ""}));
};

TEST(FindFieldValue, ByNameItsCamelCaseAndEmbeddedFields) {
  EmployeeRow r;
  r.Name = "李四";
  r.BirthDate = *TimePoint::Local(1990, 7, 1);
  r.Id = 7;
  r.Bid = "0007";
  r.CName = "c";
  r.OldDepartment = "总部/财务部";
  r.HukouAttached = true;
  r.Salary = *Decimal::Parse("8000.50");
  r.CodeId = 12;
  r.Tags = {"a"};
  r.Password = "$2a$10$secret";

  struct Case {
    const char* name;
    CellValue want;
  };
  // Empty pieces between underscores do not count, so "_code__id" reaches the same field as
  // "code_id".
  const Case found[] = {
      {"birth_date", std::string("1990-07-01")},  // snake case of the column settings
      {"birthDate", std::string("1990-07-01")},   // the JSON key
      {"BirthDate", std::string("1990-07-01")},   // the field name itself
      {"name", std::string("李四")},              // a field of the embedded record
      {"ID", std::int64_t{7}},
      {"bid", std::string("0007")},
      {"cName", std::string("c")},
      {"c_name", std::string("c")},
      {"oldDepartment", std::string("总部/财务部")},
      {"hksfgk", std::string("是")},
      {"gl", std::string()},  // a zero seniority is an empty cell
      {"salary", std::string("8000.5")},  // the canonical text: no trailing zero
      {"codeId", std::int64_t{12}},
      {"code_id", std::int64_t{12}},
      {"_code__id", std::int64_t{12}},
      {"tags", std::string(R"(["a"])")},
  };
  for (const auto& c : found) {
    auto v = FindFieldValue(r, c.name);
    ASSERT_TRUE(v.has_value()) << c.name;
    EXPECT_EQ(FormatExportValue(*v), c.want) << c.name;
  }
  // Letter case matters: "id" and "birthdate" miss although "ID" and "birthDate" are found. The
  // empty name and "_" must not match the empty second name of Password.
  for (const char* name : {"", "nosuch", "id", "password", "Password", "birthdate", "_"}) {
    EXPECT_FALSE(FindFieldValue(r, name).has_value()) << name;
  }
  // An unset optional is still a field that exists: the lookup returns a value, which is why it
  // can be dereferenced here, and only the cell is empty.
  r.CodeId.reset();
  EXPECT_EQ(FormatExportValue(*FindFieldValue(r, "codeId")), CellValue(std::string()));
}

}  // namespace
}  // namespace kv::utils
