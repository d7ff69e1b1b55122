#pragma once
// The tables that name a person by personnel number (a `bid` column), in the one order in which
// a renumbering rewrites them and a person's deletion empties them. A new table that names a
// person by number belongs here (a test compares this list with the schema's bid tables).
// The contract dependants (renewals, terminations, attachments) hang on the contract id and
// follow the contracts; training names no person.

#include <array>
#include <string_view>

namespace kv::model::rsda {

inline constexpr std::array<std::string_view, 11> kPersonTables = {
    "certificate",       "certificate_picture", "contracts",        "info_resign",
    "info_transfer",     "injury_picture",      "leave_manage",     "leave_picture",
    "occupation_injury", "party_fee_records",   "position_details",
};

}  // namespace kv::model::rsda
