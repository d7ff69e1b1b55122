#pragma once
// Request and spreadsheet records of the code dictionaries; each carries the entry's text
// under the dictionary's key ("nation", "political", ...).

#include <cstdint>
#include <string>
#include <tuple>

#include "app/dto/page_request.h"
#include "app/model/baseset/dictionary.h"
#include "framework/dal/record.h"

namespace kv::dto::baseset {

// Filter of the list and the export: page, a substring of the text, selections.
template <typename D>
struct DictionaryListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Text;

  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(DictionaryListRequest), dal::Field{&DictionaryListRequest::Text, "", D::kKey});
};

// JSON body of an add.
template <typename D>
struct CreateDictionaryRequest {
  std::string Text;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&CreateDictionaryRequest::Text, "", D::kKey});
};

// JSON body of a rename.
template <typename D>
struct UpdateDictionaryRequest {
  std::int64_t Id = 0;
  std::string Text;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UpdateDictionaryRequest::Id, "", "id"},
                      dal::Field{&UpdateDictionaryRequest::Text, "", D::kKey});
};

// One exported row: a single column titled after the dictionary.
template <typename D>
struct DictionaryExportRow {
  std::string Text;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&DictionaryExportRow::Text, "", D::kKey, 0, D::kTitle, D::kExportWidth});
};

// One imported row: the cell under the dictionary's title.
template <typename D>
struct DictionaryImportRow {
  std::string Text;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DictionaryImportRow::Text, "", D::kKey, 0, D::kTitle});
};

}  // namespace kv::dto::baseset
