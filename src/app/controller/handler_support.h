#pragma once
// Helpers every controller's handlers share, so that binding and answering read alike.

#include <charconv>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "common/excel/importer.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"
#include "framework/web/context.h"

namespace kv::controller {

// A path id that does not read as a number becomes 0 rather than a refusal: no row has id 0,
// so the handler answers as it does for an id that names nothing.
inline std::int64_t PathId(const web::Context& c, const char* name) {
  std::string text = c.Param(name);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return (ec != std::errc() || end != text.data() + text.size()) ? 0 : v;
}

// Answers an error reply with the text.
inline void Fail(web::Context& c, const std::string& msg) {
  response::NewError().SetMsg(msg).Json(c);
}

// Where a request record is read from: by the request's content type (c.Bind), the JSON body
// (c.BindJSON), or the query and form fields (c.BindQuery).
enum class BindFrom { Request, Json, Query };

// How a request that does not bind is answered: an error reply under `code` whose text is
// `prefix` followed by the binder's text.
struct BindRefusal {
  const char* prefix = "";
  int code = response::CodeError;
};

// Binds `out` from the request and returns true. When the request does not bind, answers the
// refusal and returns false; the handler then returns at once. A nlohmann::json `out` takes the
// body as it is (c.ParseBody).
template <typename T>
bool BindInto(web::Context& c, T& out, BindFrom from = BindFrom::Request,
              const BindRefusal& refusal = {}) {
  try {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      out = c.ParseBody();
    } else if (from == BindFrom::Json) {
      out = c.BindJSON<T>();
    } else if (from == BindFrom::Query) {
      out = c.BindQuery<T>();
    } else {
      out = c.Bind<T>();
    }
    return true;
  } catch (const std::exception& e) {
    response::NewError()
        .SetCode(refusal.code)
        .SetMsg(refusal.prefix + std::string(e.what()))
        .Json(c);
    return false;
  }
}

// Reads the first sheet of the workbook uploaded as form field "file"; the upload is stored under
// the temporary folder for the read and removed again. A request without the field is answered
// web::kErrNoSuchFile, a failed read with the text refusal(readerText, progress) gives; both
// return false.
template <typename Refusal>
bool ReadUploadedSheet(web::Context& c, excel::Sheet& sheet, Refusal&& refusal) {
  const auto* upload = c.FormFile("file");
  if (!upload) {
    Fail(c, web::kErrNoSuchFile);
    return false;
  }
  excel::ImportFile file(config::Data.kvsoft.tempPath, *upload);
  excel::ReadProgress progress;
  if (std::string e = file.Read(sheet, {}, &progress); !e.empty()) {
    Fail(c, refusal(e, progress));
    return false;
  }
  return true;
}

// How an import answers a workbook it cannot take. A file that is no workbook is answered with
// the reader's text; a sheet whose read fails with `readHeader` (before its first row was read)
// or `readRows` and the text; an empty sheet with `empty`, one of the header alone with
// `headerOnly` (nullptr: the import checks that itself). The code dictionaries word the first
// two their own way and check the header's cell themselves.
struct ImportSheetTexts {
  const char* readHeader = "读取Excel行数据失败: ";
  const char* readRows = "读取Excel行数据失败: ";
  const char* empty = "Excel文件为空！";
  const char* headerOnly = "Excel文件只有表头，没有数据！";
};

// Reads the workbook of an import, answering what it cannot take as `texts` say; false then.
// Every import reads its sheet through this, then hands it to its service.
inline bool ReadImportSheet(web::Context& c, excel::Sheet& sheet,
                            const ImportSheetTexts& texts = {}) {
  if (!ReadUploadedSheet(c, sheet, [&](const std::string& e, const excel::ReadProgress& progress) {
        if (!progress.opened) return e;
        return (progress.rows == 0 ? texts.readHeader : texts.readRows) + e;
      })) {
    return false;
  }
  if (texts.empty && sheet.LastRowNumber() == 0) {
    Fail(c, texts.empty);
    return false;
  }
  if (texts.headerOnly && sheet.LastRowNumber() == 1) {
    Fail(c, texts.headerOnly);
    return false;
  }
  return true;
}

// Runs a change on a Service over the shared handle: `change` returns the refusal ("" on
// success) or throws dal::DbError; a refusal or error is answered and false comes back.
template <typename Service, typename F>
bool RunChange(web::Context& c, F&& change) {
  try {
    Service service(dal::DB());
    std::string refused = change(service);
    if (!refused.empty()) {
      Fail(c, refused);
      return false;
    }
  } catch (const dal::DbError& e) {
    Fail(c, e.what());
    return false;
  }
  return true;
}

// The texts joined by `sep`.
inline std::string JoinTexts(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out.append(i ? sep : "").append(parts[i]);
  return out;
}

}  // namespace kv::controller
