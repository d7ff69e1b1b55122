/*
 * Turns a record's field into the value of an export cell. FindFieldIndex locates the field by its
 * display name, and FormatExportValue lets std::visit choose the Formatter overload for the type
 * held.
 */
#include "common/utils/export_value.h"

#include "common/utils/strconv.h"

namespace kv::utils {

namespace {

// Each alternative of FieldValue is handled by an overload here, so a type added to the variant
// needs one too.
struct Formatter {
  CellValue operator()(std::monostate) const { return std::string(); }
  CellValue operator()(bool b) const { return std::string(b ? "是" : ""); }
  CellValue operator()(std::int64_t v) const { return v; }
  CellValue operator()(std::uint64_t v) const { return v; }
  CellValue operator()(double v) const {
    if (v == 0) return std::string();
    return v;
  }
  CellValue operator()(const std::string& s) const { return s; }
  CellValue operator()(const Decimal& d) const {
    if (d.IsZero()) return std::string();
    return d.Text();
  }
  CellValue operator()(const datetime::Date& d) const { return d.DateString(); }
  CellValue operator()(const datetime::Datetime& d) const { return d.String(); }
  CellValue operator()(const datetime::TimePoint& t) const { return t.DateString(); }
  CellValue operator()(const nlohmann::json& j) const {
    if (j.is_null()) return std::string();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_boolean()) return (*this)(j.get<bool>());
    // Tested before is_number_integer, which is also true for unsigned numbers and would push
    // values above the signed range through int64.
    if (j.is_number_unsigned()) return j.get<std::uint64_t>();
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) return (*this)(j.get<double>());
    // Arrays and objects become compact JSON text. With `replace`, invalid UTF-8 yields a
    // substitute character instead of an exception that would end the export.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
};

}  // namespace

CellValue FormatExportValue(const FieldValue& value) { return std::visit(Formatter{}, value); }

int FindFieldIndex(const std::vector<std::string>& fieldNames, std::string_view name) {
  // Fields without a JSON key are listed as "", so an empty name would match one of them.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    if (fieldNames[i] == name) return static_cast<int>(i);
  }
  // Tried only after the whole list has been searched for the exact name, so an exact match wins
  // wherever it stands.
  std::string camel = ToCamelCase(name);
  if (camel.empty()) return -1;
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    if (fieldNames[i] == camel) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kv::utils
