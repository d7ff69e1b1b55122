#pragma once
// The spreadsheet export engine: one sheet of column titles and striped data rows, built from
// the rows of a handler and sent as an xlsx download.
//
//   auto ex = excel::NewExcelExporter();
//   ex.SetFileName(excel::ExportFileName("user")).SetData(std::move(rows));  // declared records
//   ex.SetOptions(excel::StandardExportStyle());
//   ex.SetAutoHeadersFromStruct();            // titles and widths from the declaration
//   if (auto err = ex.ExportAndDownload(c); !err.empty()) response::NewError().SetMsg(err).Json(c);
//
// A column is named by a field name: the JSON key of a declared record's field (its column
// when it has no JSON key), or the key of a map or JSON object row. Values keep their own
// kinds (texts, numbers, truth values); dates are written as their JSON text; null, an empty
// optional or a missing key is an empty text.

#include <array>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "common/excel/xlsx_writer.h"
#include "framework/dal/record.h"

namespace kv::web {
class Context;
}

namespace kv::excel {

struct ExportOptions {
  double HeaderRowHeight = 25;
  double DataRowHeight = 20;
  double HeaderFontSize = 12;
  double DataFontSize = 10;
  std::string HeaderBgColor = "#366092";
  std::string HeaderFontColor = "#FFFFFF";
  std::string DataBgColorEven = "#F2F2F2";
  std::string DataBgColorOdd = "#FFFFFF";
  std::vector<double> ColumnWidths;
  double DefaultColumnWidth = 15;
  bool EnableStripe = false;
  std::string HeaderAlignH, HeaderAlignV;
  std::string DataAlignH, DataAlignV;
  std::vector<std::string> RedFontFields;  // field names whose titles are red (required)
  std::vector<std::string> ExcludeFields;  // field names SetAutoHeadersFromStruct leaves out
};

// The layout every export handler of the system sets in place of the engine's defaults.
ExportOptions StandardExportStyle();

// "<kind>_<milliseconds since 1970>", the download name of an export.
std::string ExportFileName(std::string_view kind);

// Error texts of the engine.
inline constexpr const char* kErrNoData = "数据不能为空";
inline constexpr const char* kErrNoHeaders = "表头或字段名不能为空";

// Receives the cells of one data row, column by column.
class CellSink {
 public:
  virtual ~CellSink() = default;
  virtual void Text(std::size_t column, std::string_view value) = 0;
  virtual void Number(std::size_t column, double value) = 0;
  virtual void Bool(std::size_t column, bool value) = 0;
  virtual void Empty(std::size_t column) = 0;
  // A JSON value by its kind; arrays and objects as their JSON text.
  void Json(std::size_t column, const nlohmann::json& value);
};

// One declared column offered to SetAutoHeadersFromStruct.
struct DeclaredColumn {
  std::string_view name, title;
  double width;
};

// The rows of an export, whatever their type.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual std::size_t Size() const = 0;
  // Fixes the field behind each column before rows are written.
  virtual void Bind(const std::vector<std::string>& fieldNames) = 0;
  virtual void Write(std::size_t row, CellSink& sink) const = 0;
  // The declared columns of the row type; empty for rows without a declaration.
  virtual std::vector<DeclaredColumn> Declared() const { return {}; }
};

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVariant : std::false_type {};
template <typename... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <typename M>
void EmitValue(const M& v, std::size_t col, CellSink& s) {
  if constexpr (std::is_same_v<M, std::string>) {
    s.Text(col, v);
  } else if constexpr (std::is_same_v<M, bool>) {
    s.Bool(col, v);
  } else if constexpr (std::is_arithmetic_v<M>) {
    s.Number(col, static_cast<double>(v));
  } else if constexpr (std::is_same_v<M, dal::Date>) {
    if (v.IsZero()) {
      s.Empty(col);
    } else {
      s.Text(col, v.DateString());
    }
  } else if constexpr (std::is_same_v<M, dal::Datetime>) {
    if (v.IsZero()) {
      s.Empty(col);
    } else {
      s.Text(col, v.String());
    }
  } else if constexpr (IsOptional<M>::value) {
    if (v) {
      EmitValue(*v, col, s);
    } else {
      s.Empty(col);
    }
  } else if constexpr (IsVariant<M>::value) {
    std::visit([&](const auto& x) { EmitValue(x, col, s); }, v);
  } else if constexpr (std::is_same_v<M, std::monostate>) {
    s.Empty(col);
  } else if constexpr (std::is_same_v<M, nlohmann::json>) {
    s.Json(col, v);
  } else {
    s.Json(col, dal::Codec<M>::ToJson(v));
  }
}

// The name by which a handler names a declared field.
inline std::string_view FieldName(const dal::FieldInfo& f) {
  return f.json.empty() ? f.column : f.json;
}

template <typename E>
const auto* RecordOf(const E& e) {
  if constexpr (std::is_pointer_v<E>) {
    return e;
  } else if constexpr (requires { e.get(); }) {
    return e.get();
  } else {
    return &e;
  }
}

// Rows of a declared record type T held as E: T itself, a pointer to T or a smart pointer.
template <dal::Record T, typename E>
class RecordRows : public RowSource {
 public:
  explicit RecordRows(std::vector<E> rows) : rows_(std::move(rows)) {}

  std::size_t Size() const override { return rows_.size(); }

  void Bind(const std::vector<std::string>& fieldNames) override {
    const auto& fields = dal::Meta<T>::Fields();
    plan_.assign(fieldNames.size(), nullptr);
    for (std::size_t c = 0; c < fieldNames.size(); ++c) {
      if (fieldNames[c].empty()) continue;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (FieldName(fields[i]) == fieldNames[c]) {
          plan_[c] = Emitters()[i];
          break;
        }
      }
    }
  }

  void Write(std::size_t row, CellSink& sink) const override {
    const T* r = RecordOf(rows_[row]);
    for (std::size_t c = 0; c < plan_.size(); ++c) {
      if (r && plan_[c]) {
        plan_[c](*r, c, sink);
      } else {
        sink.Empty(c);
      }
    }
  }

  std::vector<DeclaredColumn> Declared() const override {
    std::vector<DeclaredColumn> out;
    for (const auto& f : dal::Meta<T>::Fields()) out.push_back({FieldName(f), f.title, f.width});
    return out;
  }

 private:
  using Emit = void (*)(const T&, std::size_t, CellSink&);

  template <std::size_t I>
  static void EmitField(const T& r, std::size_t col, CellSink& s) {
    EmitValue(r.*(std::get<I>(T::kFields).member), col, s);
  }
  template <std::size_t... I>
  static constexpr std::array<Emit, sizeof...(I)> MakeEmitters(std::index_sequence<I...>) {
    return {&EmitField<I>...};
  }
  static const auto& Emitters() {
    static constexpr auto table = MakeEmitters(std::make_index_sequence<dal::Meta<T>::N>{});
    return table;
  }

  std::vector<E> rows_;
  std::vector<Emit> plan_;
};

// Rows given as JSON objects keyed by field name; any other JSON value is a row of empty cells.
class JsonRows : public RowSource {
 public:
  explicit JsonRows(std::vector<nlohmann::json> rows) : rows_(std::move(rows)) {}
  std::size_t Size() const override { return rows_.size(); }
  void Bind(const std::vector<std::string>& fieldNames) override { names_ = fieldNames; }
  void Write(std::size_t row, CellSink& sink) const override;

 private:
  std::vector<nlohmann::json> rows_;
  std::vector<std::string> names_;
};

// A map from field names to values (std::map, std::unordered_map), other than JSON.
template <typename M>
concept MapRow = !std::is_same_v<M, nlohmann::json> && requires(const M& m, const std::string& k) {
  typename M::mapped_type;
  { m.find(k) != m.end() } -> std::convertible_to<bool>;
  m.find(k)->second;
};

// Rows given as maps keyed by field name; a missing key is an empty cell.
template <MapRow Map>
class MapRows : public RowSource {
 public:
  explicit MapRows(std::vector<Map> rows) : rows_(std::move(rows)) {}
  std::size_t Size() const override { return rows_.size(); }
  void Bind(const std::vector<std::string>& fieldNames) override { names_ = fieldNames; }
  void Write(std::size_t row, CellSink& sink) const override {
    const Map& r = rows_[row];
    for (std::size_t c = 0; c < names_.size(); ++c) {
      auto it = r.find(names_[c]);
      if (it == r.end()) {
        sink.Empty(c);
      } else {
        EmitValue(it->second, c, sink);
      }
    }
  }

 private:
  std::vector<Map> rows_;
  std::vector<std::string> names_;
};

template <typename E>
struct RowRecordOf {
  using type = E;
};
template <typename T>
struct RowRecordOf<T*> {
  using type = std::remove_const_t<T>;
};
template <typename T>
struct RowRecordOf<std::shared_ptr<T>> {
  using type = std::remove_const_t<T>;
};
template <typename T>
struct RowRecordOf<std::unique_ptr<T>> {
  using type = std::remove_const_t<T>;
};
template <typename E>
using RowRecord = typename RowRecordOf<E>::type;

}  // namespace detail

class ExcelExporter {
 public:
  std::string SheetName;  // "" means "Sheet1"
  std::string Title;      // "" means no title row
  std::string FileName;   // download name without ".xlsx"
  std::vector<std::string> Headers;
  std::vector<std::string> FieldNames;
  // Empty: the options' widths apply. SetAutoHeadersFromStruct fills it from the declared
  // widths, and the column display exports from their settings, so few callers set it by hand.
  std::vector<double> ColumnWidths;
  ExportOptions Options;

  ExcelExporter& SetFileName(std::string name) {
    FileName = std::move(name);
    return *this;
  }
  ExcelExporter& SetOptions(ExportOptions options) {
    Options = std::move(options);
    return *this;
  }
  ExcelExporter& SetHeadersAndFields(std::vector<std::string> headers,
                                     std::vector<std::string> fieldNames) {
    Headers = std::move(headers);
    FieldNames = std::move(fieldNames);
    return *this;
  }

  // Rows of a declared record: the records themselves, or pointers to them (a null pointer is
  // a row of empty cells).
  template <typename E>
  requires dal::Record<detail::RowRecord<E>> ExcelExporter& SetData(std::vector<E> rows) {
    data_ = std::make_unique<detail::RecordRows<detail::RowRecord<E>, E>>(std::move(rows));
    return *this;
  }
  // Rows as JSON objects keyed by field name.
  ExcelExporter& SetData(std::vector<nlohmann::json> rows) {
    data_ = std::make_unique<detail::JsonRows>(std::move(rows));
    return *this;
  }
  // Rows as maps keyed by field name, for example to utils::CellValue.
  template <detail::MapRow Map>
  ExcelExporter& SetData(std::vector<Map> rows) {
    data_ = std::make_unique<detail::MapRows<Map>>(std::move(rows));
    return *this;
  }
  ExcelExporter& SetData(std::unique_ptr<RowSource> rows) {
    data_ = std::move(rows);
    return *this;
  }

  // Titles, field names and widths from the declaration of the row type: every field with an
  // export title that Options.ExcludeFields does not name, in declaration order; a field
  // without a width gets Options.DefaultColumnWidth. Changes nothing for rows without a
  // declaration or before SetData.
  ExcelExporter& SetAutoHeadersFromStruct();

  // Builds the workbook into an in-memory file. Returns "" or the error text.
  std::string Export(XlsxFile& out);
  // The workbook as bytes. Returns "" or the error text.
  std::string ExportToBytes(std::string& out);
  // Builds the workbook and answers the request with it as a download. Returns "" or the
  // error text, in which case nothing has been written to the reply.
  std::string ExportAndDownload(web::Context& c);

 private:
  std::unique_ptr<RowSource> data_;
};

ExcelExporter NewExcelExporter();

// The field names of T flagged dal::kRequired: the red titles (Options.RedFontFields) of its
// import template.
template <dal::Record T>
std::vector<std::string> RequiredFields() {
  std::vector<std::string> out;
  for (const auto& f : dal::Meta<T>::Fields()) {
    if (f.flags & dal::kRequired) out.emplace_back(detail::FieldName(f));
  }
  return out;
}

// The Content-Disposition value of a download named name + ".xlsx".
std::string AttachmentDisposition(std::string_view name);

}  // namespace kv::excel
