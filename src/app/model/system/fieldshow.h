#pragma once
// Column display settings: one row per column of a record table's lists, exports and imports,
// with its title, visibility, width, alignment and place. The rows come with the installation;
// the program only reads and edits them.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::model::system {

// The record table whose default titles the other tables' namesake columns restore to.
inline constexpr const char* kFieldShowMasterTable = "baseinfo";

struct FieldshowSet {
  std::int64_t Id = 0;
  std::string TName;      // record table: "baseinfo", "contracts", "leave", ...
  std::string FieldName;  // the field's JSON key in that record
  std::string FName;      // title shown and exported, matched by imports
  bool IsShow = false;
  std::int64_t FWidth = 0;
  std::int64_t IndexId = 0;  // ascending
  std::string Align;
  bool IsModify = false;  // users may change the title
  std::string OldName;    // the default title

  static constexpr std::string_view kTable = "fieldshow";
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&FieldshowSet::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
                      dal::Field{&FieldshowSet::TName, "t_name", "tName"},
                      dal::Field{&FieldshowSet::FieldName, "field_name", "fieldName"},
                      dal::Field{&FieldshowSet::FName, "f_name", "fName"},
                      dal::Field{&FieldshowSet::IsShow, "is_show", "isShow"},
                      dal::Field{&FieldshowSet::FWidth, "f_width", "fWidth"},
                      dal::Field{&FieldshowSet::IndexId, "index_id", "indexId"},
                      dal::Field{&FieldshowSet::Align, "align", "align"},
                      dal::Field{&FieldshowSet::IsModify, "is_modify", "isModify"},
                      dal::Field{&FieldshowSet::OldName, "old_name", "oldName"});
};

}  // namespace kv::model::system
