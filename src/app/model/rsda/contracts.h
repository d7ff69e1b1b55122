#pragma once
// Labour contracts: one row per contract of a person (named by the personnel number bid), and
// the files attached to a contract. Renewals and terminations name a contract by its id.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/decimal.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

// The status texts of a contract. Creation, import and the status refresh move a contract
// between the first two by its expiry date; an approved renewal writes "已续签" on the old
// contract, an approved termination "已终止", and the refresh never touches those.
inline constexpr std::string_view ContractStatusActive = "履行中";
inline constexpr std::string_view ContractStatusExpired = "已到期";
inline constexpr std::string_view ContractStatusRenewed = "已续签";
inline constexpr std::string_view ContractStatusTerminated = "已终止";

struct Contracts {
  std::int64_t Id = 0;
  std::string Bid;
  std::string ContractNumber;  // unique; compared exactly
  std::string ContractType;
  datetime::Date SignDate;
  datetime::Date EffectiveDate;
  datetime::Date ExpiryDate;
  Decimal Salary;
  datetime::Date ProbationPeriodStart;
  datetime::Date ProbationPeriodEnd;
  std::string SpecialTerms;
  std::string Status;

  static constexpr std::string_view kTable = "contracts";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&Contracts::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&Contracts::Bid, "bid", "bid"},
      dal::Field{&Contracts::ContractNumber, "contract_number", "contractNumber"},
      dal::Field{&Contracts::ContractType, "contract_type", "contractType"},
      dal::Field{&Contracts::SignDate, "sign_date", "signDate"},
      dal::Field{&Contracts::EffectiveDate, "effective_date", "effectiveDate"},
      dal::Field{&Contracts::ExpiryDate, "expiry_date", "expiryDate"},
      dal::Field{&Contracts::Salary, "salary", "salary"},
      dal::Field{&Contracts::ProbationPeriodStart, "probation_period_start",
                 "probationPeriodStart"},
      dal::Field{&Contracts::ProbationPeriodEnd, "probation_period_end", "probationPeriodEnd"},
      dal::Field{&Contracts::SpecialTerms, "special_terms", "specialTerms"},
      dal::Field{&Contracts::Status, "status", "status"});
};

// A file attached to a contract; sent as it is, under the field names.
struct ContractAttachment {
  std::int64_t ID = 0;
  std::int64_t ContractId = 0;
  std::string FilePath;  // "/upFiles/labor/<name>"

  static constexpr std::string_view kTable = "contract_attachments";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&ContractAttachment::ID, "id", "ID", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&ContractAttachment::ContractId, "contract_id", "ContractId"},
      dal::Field{&ContractAttachment::FilePath, "file_path", "FilePath"});
};

}  // namespace kv::model::rsda
