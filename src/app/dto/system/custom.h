#pragma once
// Request and reply records of the column display settings.

#include <cstdint>
#include <string>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::dto::system {

// One column display setting as every reply and request of its routes carries it, and as the
// record exports and imports read it. `newName` exists only in a title edit and is not stored.
struct FieldShowStruct {
  std::int64_t Id = 0;
  std::string TName;
  std::string FieldName;
  std::string FName;
  bool IsShow = false;
  std::int64_t FWidth = 0;
  std::int64_t IndexId = 0;
  std::string Align;
  bool IsModify = false;
  std::string OldName;
  std::string NewName;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&FieldShowStruct::Id, "id", "id"},
                      dal::Field{&FieldShowStruct::TName, "t_name", "tName"},
                      dal::Field{&FieldShowStruct::FieldName, "field_name", "fieldName"},
                      dal::Field{&FieldShowStruct::FName, "f_name", "fName"},
                      dal::Field{&FieldShowStruct::IsShow, "is_show", "isShow"},
                      dal::Field{&FieldShowStruct::FWidth, "f_width", "fWidth"},
                      dal::Field{&FieldShowStruct::IndexId, "index_id", "indexId"},
                      dal::Field{&FieldShowStruct::Align, "align", "align"},
                      dal::Field{&FieldShowStruct::IsModify, "is_modify", "isModify"},
                      dal::Field{&FieldShowStruct::OldName, "old_name", "oldName"},
                      dal::Field{&FieldShowStruct::NewName, "", "newName"});
};

struct FieldShowListRequest {
  std::string TName;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&FieldShowListRequest::TName, "", "tName"});
};

}  // namespace kv::dto::system
