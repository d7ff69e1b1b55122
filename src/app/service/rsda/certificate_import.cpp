// The certificate import: the two fixed titles, the row rules, the records, one transaction.

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/service/rsda/certificate_service.h"
#include "app/service/system/column_display.h"
#include "common/excel/importer.h"
#include "common/utils/parse_date.h"

namespace kv::service::rsda {

namespace {

using RowValues = std::map<std::string, std::string>;

// The record of a checked row: number and name from their fixed columns, the rest by key
// (dates that do not read stay empty).
SaveCertificate RecordOf(std::string bid, std::string name, const RowValues& values) {
  SaveCertificate rec;
  // Pairing each key with a member pointer lets both dates share one conversion.
  for (auto [key, member] : {std::pair{"startDate", &SaveCertificate::StartDate},
                             std::pair{"endDate", &SaveCertificate::EndDate}}) {
    auto it = values.find(key);
    // A column the sheet does not have and a cell left empty are treated alike: the date stays
    // zero.
    if (it == values.end() || it->second.empty()) continue;
    if (auto when = utils::ParseDate(it->second)) rec.*member = datetime::Date(*when);
  }
  auto text = [&](const char* key) {
    auto it = values.find(key);
    // A column absent from the sheet gives an empty text, so optional columns may be left out.
    return it == values.end() ? std::string() : it->second;
  };
  rec.Bid = std::move(bid);
  rec.CName = std::move(name);
  rec.CNumber = text("cNumber");
  rec.CType = text("cType");
  rec.CLssuingDepart = text("cLssuingDepart");
  rec.CurrentStatus = text("currentStatus");
  rec.Remarks = text("remarks");
  return rec;
}

}  // namespace

std::string CertificateService::ImportCertificates(const excel::Sheet& sheet,
                                                   std::int64_t* stored) {
  static const excel::SheetRow kNoHeader;
  const excel::SheetRow* header = sheet.Row(1);
  // An empty header stands in for a missing first row, so the title searches below can report the
  // missing column instead of reading through a null pointer.
  if (!header) header = &kNoHeader;
  const int bidColumn = excel::ColumnTitled(*header, "编号");
  const int nameColumn = excel::ColumnTitled(*header, "证件名称");
  if (bidColumn < 0) return "Excel表头中未找到“编号”这一列！";
  if (nameColumn < 0) return "Excel表头中未找到“证件名称”这一列！";

  auto map = system::LoadImportColumns("certificate");
  // The keys are resolved once from the header and then reused for each data row.
  std::vector<std::string> keys = map.HeaderFields(*header);
  const auto& rowRules = CertificateRules();
  auto titleOf = [&](std::string_view key) { return map.TitleOf(key); };
  excel::ImportErrors errs;
  std::vector<SaveCertificate> records;
  for (const auto& row : sheet.rows) {
    // Row 1 is the header. Faults carry the sheet's own row number, so skipped blank rows do not
    // shift the rows named in the messages.
    if (row.number < 2 || excel::IsBlankRow(row)) continue;
    std::string bid(excel::TrimSpace(row.Cell(static_cast<std::size_t>(bidColumn))));
    std::string name(excel::TrimSpace(row.Cell(static_cast<std::size_t>(nameColumn))));
    // Number and name from their fixed columns first, then the form of the values by key.
    auto fixed = [&](std::string_view key) -> std::optional<std::string> {
      if (key == "bid") return bid;
      if (key == "cName") return name;
      return std::nullopt;
    };
    // The presence pass sees number and name alone, since the lambda answers nullopt for other
    // keys. A row that fails is reported once and its values are not examined further.
    if (auto fault = rowRules.FirstFault(DB, fixed, rules::kPresence)) {
      errs.Add(fault->AtRow(row.number));
      continue;
    }
    RowValues values = system::ValuesByField(row, keys);
    auto cell = [&](std::string_view key) -> std::optional<std::string> {
      auto it = values.find(std::string(key));
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
    // The form pass reads by field key and uses titleOf, so that a message can name the column by
    // its title.
    if (auto fault = rowRules.FirstFault(DB, cell, rules::kForm, titleOf)) {
      errs.Add(fault->AtRow(row.number));
      continue;
    }
    // Moving the two texts is possible because the lambda that refers to them has finished its
    // work for this row.
    records.push_back(RecordOf(std::move(bid), std::move(name), values));
  }
  // By now the whole sheet has been checked, so the collected faults cover all its rows. The
  // insert is passed as a callable, and BatchCreateCertificate puts the records into one
  // transaction.
  return excel::StoreCheckedRows<std::exception>(errs, records, stored,
                                                 [&] { return BatchCreateCertificate(records); });
}

}  // namespace kv::service::rsda
