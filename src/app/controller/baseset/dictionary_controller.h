#pragma once
// The request handlers of a code dictionary; the route table binds the eight routes of each
// dictionary to these (the list twice: guarded and as its unguarded twin).

#include "app/model/baseset/dictionary.h"
#include "framework/web/context.h"

namespace kv::controller::baseset {

template <typename D>
struct DictionaryController {
  // GET list: rows and total of the filter in the query.
  static void List(web::Context& c);
  // GET /:<key>Id: the entry, or {id: 0, <key>: ""}.
  static void Detail(web::Context& c);
  // POST add<Key>: a new entry unless its text exists.
  static void Add(web::Context& c);
  // PUT: renames an entry unless another holds the new text.
  static void Update(web::Context& c);
  // DELETE /:<key>Ids: ids joined by ",".
  static void Remove(web::Context& c);
  // POST export: the filtered entries as a one-column workbook.
  static void Export(web::Context& c);
  // POST importData: a one-column workbook in the form field "file", stored all or nothing.
  static void ImportData(web::Context& c);
};

using EducationalController = DictionaryController<model::baseset::Educational>;
using JobtitleController = DictionaryController<model::baseset::Jobtitle>;
using MajorController = DictionaryController<model::baseset::Major>;
using MarriageController = DictionaryController<model::baseset::Marriage>;
using NationController = DictionaryController<model::baseset::Nation>;
using PoliticalController = DictionaryController<model::baseset::Political>;
using PositionController = DictionaryController<model::baseset::Position>;
using ProfessionalController = DictionaryController<model::baseset::Professional>;
using ResignationController = DictionaryController<model::baseset::Resignation>;
using TradeController = DictionaryController<model::baseset::Trade>;

}  // namespace kv::controller::baseset
