#pragma once
// Keeping one code dictionary: the filtered list, lookups by text and id, add, rename with its
// cascade into the personnel records, delete and the batch insert of an import.
//
//   service::baseset::DictionaryService<model::baseset::Nation> svc;
//   auto found = svc.GetByName("汉族");   // id 0 when there is none
//   svc.Update({found.Id, "汉"});          // throws dal::DbError; nothing changed then

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/baseset/dictionary.h"
#include "app/dto/list_frame.h"
#include "app/model/baseset/dictionary.h"
#include "app/service/row_rules.h"
#include "common/excel/xlsx_reader.h"
#include "framework/dal/db.h"

namespace kv::service::baseset {

// The error of a rename whose entry does not exist.
inline constexpr const char* kErrRecordNotFound = "record not found";

template <typename D>
class DictionaryService {
 public:
  using Entry = model::baseset::DictionaryEntry<D>;
  using ListRequest = dto::baseset::DictionaryListRequest<D>;

  explicit DictionaryService(dal::Db& db = dal::DB()) : DB(db) {}

  // The rules of an entry's add and rename: its text ("民族不能为空").
  static const rules::Table<Entry>& Rules() {
    static const rules::Table<Entry> t{rules::For<Entry>::Required(&Entry::Text, D::kTitle)};
    return t;
  }

  // Entries in id order whose text contains the filter, chosen by selections and the page as
  // every list (ForList) or export (ForExport) chooses.
  dto::ListResult<Entry> GetList(const ListRequest& param, dto::ListPurpose purpose) const;

  // The entry whose text equals the name exactly (the highest id of several); id 0 when none.
  Entry GetByName(const std::string& name) const;
  // The entry with that id; id 0 when none.
  Entry GetById(std::int64_t id) const;

  // The writing operations each run one transaction and throw dal::DbError when it fails.
  // An add stores the text as given; the id comes from the database.
  void Create(const Entry& param) const;
  // Sets the entry's text and, in the same transaction, the dictionary's personnel column on
  // every record that held the old text. Throws kErrRecordNotFound for an unknown id.
  void Update(const Entry& param) const;
  // Deletes the entries with those ids (unknown ids pass); personnel records keep their texts.
  void Delete(const std::vector<std::int64_t>& ids) const;
  // Inserts the texts in order, all or none; returns the number inserted.
  std::int64_t BatchCreate(const std::vector<Entry>& items) const;
  // The import of a read sheet: A1 must hold the dictionary's title exactly; every row below
  // (rows without a value between included) must bring a text that is neither stored nor
  // brought by an earlier row. Returns "" with the number stored in *stored, or the refusal
  // (the rows' messages numbered), storing nothing.
  std::string Import(const excel::Sheet& sheet, std::int64_t* stored) const;

  dal::Db& DB;
};

}  // namespace kv::service::baseset
