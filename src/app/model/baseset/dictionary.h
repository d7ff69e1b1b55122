#pragma once
// The ten code dictionaries: flat lists of texts that the personnel record copies into its
// selection fields. One descriptor per dictionary says what sets it apart; everything else
// (records, service, handlers, routes) is one template over the descriptor.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::model::baseset {

// What most dictionaries share. A descriptor derives from it and overrides what differs.
struct StandardDictionary {
  static constexpr double kExportWidth = 20;
  // Refusals of an add and a rename whose text another entry holds: %s the title, %s the text.
  static constexpr const char* kAddRefusal = "新增%s %s 失败，该名称已经存在";
  static constexpr const char* kRenameRefusal = "修改%s %s 失败，该名称已存在！";
};

// Each descriptor names:
//   kKey            the word in table, column, JSON key, paths and permission ("nation")
//   kCapitalised    the same word with a capital first letter ("Nation")
//   kTitle          the name in messages, log titles and the spreadsheet column
//   kTable          the table of the entries
//   kBaseInfoColumn the baseinfo column that holds an entry's text ("" when none)
struct Educational : StandardDictionary {
  static constexpr const char* kKey = "educational";
  static constexpr const char* kCapitalised = "Educational";
  static constexpr const char* kTitle = "文化程度";
  static constexpr const char* kTable = "educational_set";
  static constexpr const char* kBaseInfoColumn = "educational";
};

struct Jobtitle : StandardDictionary {
  static constexpr const char* kKey = "jobtitle";
  static constexpr const char* kCapitalised = "Jobtitle";
  static constexpr const char* kTitle = "岗位名称";
  static constexpr const char* kTable = "jobtitle_set";
  static constexpr const char* kBaseInfoColumn = "jobtitle";
};

struct Major : StandardDictionary {
  static constexpr const char* kKey = "major";
  static constexpr const char* kCapitalised = "Major";
  static constexpr const char* kTitle = "所学专业";
  static constexpr const char* kTable = "major_set";
  static constexpr const char* kBaseInfoColumn = "major";
  static constexpr double kExportWidth = 30;
};

struct Marriage : StandardDictionary {
  static constexpr const char* kKey = "marriage";
  static constexpr const char* kCapitalised = "Marriage";
  static constexpr const char* kTitle = "婚姻状况";
  static constexpr const char* kTable = "marriage_set";
  static constexpr const char* kBaseInfoColumn = "marriage";
};

struct Nation : StandardDictionary {
  static constexpr const char* kKey = "nation";
  static constexpr const char* kCapitalised = "Nation";
  static constexpr const char* kTitle = "民族类型";
  static constexpr const char* kTable = "nation_set";
  static constexpr const char* kBaseInfoColumn = "nation";
  static constexpr const char* kAddRefusal = "新增%s%s失败，该类型已经存在";
  static constexpr const char* kRenameRefusal = "修改%s %s 失败，该类型名称已存在！";
};

struct Political : StandardDictionary {
  static constexpr const char* kKey = "political";
  static constexpr const char* kCapitalised = "Political";
  static constexpr const char* kTitle = "政治面貌";
  static constexpr const char* kTable = "political_set";
  static constexpr const char* kBaseInfoColumn = "political";
};

struct Position : StandardDictionary {
  static constexpr const char* kKey = "position";
  static constexpr const char* kCapitalised = "Position";
  static constexpr const char* kTitle = "职务类型";
  static constexpr const char* kTable = "position_set";
  static constexpr const char* kBaseInfoColumn = "position";
};

struct Professional : StandardDictionary {
  static constexpr const char* kKey = "professional";
  static constexpr const char* kCapitalised = "Professional";
  static constexpr const char* kTitle = "职称级别";
  static constexpr const char* kTable = "professional_set";
  static constexpr const char* kBaseInfoColumn = "professional";
};

// No personnel field holds a resignation reason: a rename touches the dictionary alone.
struct Resignation : StandardDictionary {
  static constexpr const char* kKey = "resignation";
  static constexpr const char* kCapitalised = "Resignation";
  static constexpr const char* kTitle = "离职原因";
  static constexpr const char* kTable = "resignation_set";
  static constexpr const char* kBaseInfoColumn = "";
};

struct Trade : StandardDictionary {
  static constexpr const char* kKey = "trade";
  static constexpr const char* kCapitalised = "Trade";
  static constexpr const char* kTitle = "工种类型";
  static constexpr const char* kTable = "trade_set";
  static constexpr const char* kBaseInfoColumn = "trade";
};

// The ten, in the order the route table registers them.
using AllDictionaries = std::tuple<Nation, Marriage, Political, Educational, Major, Professional,
                                   Position, Trade, Jobtitle, Resignation>;

// Calls f.template operator()<D>() for every dictionary D, in registration order.
template <typename F>
void ForEachDictionary(F&& f) {
  [&]<typename... D>(std::tuple<D...>*) {
    (f.template operator()<D>(), ...);
  }(static_cast<AllDictionaries*>(nullptr));
}

// One entry of dictionary D: the table row, the list row and the detail reply alike
// ({"id", "<key>"}).
template <typename D>
struct DictionaryEntry {
  std::int64_t Id = 0;
  std::string Text;

  static constexpr std::string_view kTable = D::kTable;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&DictionaryEntry::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&DictionaryEntry::Text, D::kKey, D::kKey});
};

// The names the rest of the system uses for the rows.
using EducationalSet = DictionaryEntry<Educational>;
using JobtitleSet = DictionaryEntry<Jobtitle>;
using MajorSet = DictionaryEntry<Major>;
using MarriageSet = DictionaryEntry<Marriage>;
using NationSet = DictionaryEntry<Nation>;
using PoliticalSet = DictionaryEntry<Political>;
using PositionSet = DictionaryEntry<Position>;
using ProfessionalSet = DictionaryEntry<Professional>;
using ResignationSet = DictionaryEntry<Resignation>;
using TradeSet = DictionaryEntry<Trade>;

}  // namespace kv::model::baseset
