#pragma once
// Party-fee payments: each created or imported payment is numbered by the person's stored
// payments plus one, counted with the person's rows locked inside the insert transaction, so
// that concurrent creates for one person get distinct consecutive numbers (a transaction chosen
// as a deadlock's victim runs again).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/rsda/party_fee.h"
#include "app/service/rsda/record_kind_service.h"
#include "app/service/system/column_display.h"

namespace kv::service::rsda {

struct PartyFeeKind : StandardKind {
  using Record = model::rsda::PartyFee;
  using Wire = dto::rsda::SavePartyFee;
  using CreateBody = dto::rsda::CreatePartyFeeRequest;
  using UpdateBody = dto::rsda::UpdatePartyFeeRequest;
  using ListRow = dto::rsda::PartyFeeListResponse;
  using Filter = dto::rsda::PartyFeeListRequest;
  using ImportRequired = dto::rsda::PartyFeeImportRequired;

  static constexpr const char* kKey = "partyFee";
  static constexpr const char* kCapitalised = "PartyFee";
  static constexpr const char* kFieldShowTable = "partyFee";
  static constexpr const char* kPersonSelect = ", bi.name, bi.employ_date, bi.department";
  static constexpr int kDeadlockRetries = 3;

  using F = Filter;
  static constexpr TextFilter<Filter> kTextFilters[] = {
      {&F::Bid, "party_fee_records.bid"},
      {&F::Name, "bi.name"},
      {&F::Department, "bi.department"},
      {&F::Remarks, "party_fee_records.remarks"},
  };
  static constexpr DateRangeFilter<Filter> kDateRanges[] = {
      {&F::EmployDateBegin, &F::EmployDateEnd, "bi.employ_date"},
      {&F::FeeStartDateBegin, &F::FeeStartDateDateEnd, "party_fee_records.fee_start_date"},
      {&F::FeeEndDateBegin, &F::FeeEndDateEnd, "party_fee_records.fee_end_date"},
      {&F::PaymentDateBegin, &F::PaymentDateEnd, "party_fee_records.payment_date"},
      {&F::LastPaymentDateBegin, &F::LastPaymentDateEnd, "party_fee_records.last_payment_date"},
  };
  // `bid` is not written: a row keeps its person. The number may be changed by an update.
  static constexpr std::string_view kUpdateColumns[] = {
      "fee_start_date",    "fee_end_date",        "amount_paid", "payment_date",
      "last_payment_date", "total_payment_count", "remarks"};
  static const rules::Table<Wire>& Rules();

  static void KindFilters(const Filter& f, dal::Where& w) {
    w.Range("party_fee_records.amount_paid", f.AmountPaidBegin, f.AmountPaidEnd);
    w.Range("party_fee_records.total_payment_count", f.TotalPaymentCountBegin,
            f.TotalPaymentCountEnd);
  }

  static system::ColumnWidths Widths() {
    return {{"feeStartDate", 18}, {"feeEndDate", 18},      {"department", 25},
            {"remarks", 25},      {"lastPaymentDate", 15}, {"totalPaymentCount", 15}};
  }
  static std::vector<std::string> RedFields() {
    return {"bid", "feeStartDate", "feeEndDate", "amountPaid", "paymentDate"};
  }
  static std::vector<ListRow> TemplateRows();

  static std::string CreateTitle(const Wire& w, const std::string& person);
  static std::string UpdateTitle(const Wire& w, const std::string& person) {
    return "修改[" + w.Bid + "_" + person + "]的党费缴纳记录";
  }
  static constexpr const char* kDeleteTitle = "删除%s的党费缴纳记录";
  static constexpr const char* kImportTitle = "批量导入党费缴纳记录，共 %d 条";

  // The amount must fit its column (no silent rounding).
  static std::string CreateCheck(dal::Db&, const Wire& w);
  static std::string UpdateCheck(dal::Db& db, const Wire& w) { return CreateCheck(db, w); }

  // Creates and imports number the payment: the person's rows counted under a lock.
  static void BeforeInsert(dal::Tx& tx, Wire& w, KindWrite write);

  // After the date checks (none when one failed): the period must end after it begins and the
  // amount must read as a decimal number that its column holds.
  template <typename Values>
  static void ImportCrossChecks(const Wire& w, const Values& cells, int row, bool dateFailed,
                                std::vector<std::string>& out) {
    if (dateFailed) return;
    auto it = cells.find("amountPaid");
    CheckImportRow(w, it == cells.end() ? std::string() : it->second, row, out);
  }
  static void CheckImportRow(const Wire& w, const std::string& amountText, int row,
                             std::vector<std::string>& out);
};

using PartyFeeService = RecordKindService<PartyFeeKind>;

// The person's payment count and the payment day of the newest row (highest id).
dto::rsda::PartyFeePaymentInfo GetPaymentInfoByBid(dal::Db& db, const std::string& bid);

}  // namespace kv::service::rsda
