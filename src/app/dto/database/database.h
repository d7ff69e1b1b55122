/*
 * Plain records that carry the maintenance routes' data, with no logic of their own. Each lists
 * its members in a `kFields` tuple, pairing a member with an empty column name and a JSON key, so
 * none of them maps to a table column. The initializers give the value of an absent key, which
 * makes each clearing and each schedule something a request must ask for. A new member needs its
 * own `kFields` entry, or it is not part of the mapping.
 */
#pragma once
// Request and reply records of database maintenance: the backup list and schedule, the restore
// and the two kinds of data clearing.

#include <string>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::dto::database {

// One file of the backup list: its place in the list ("0" first) and its name.
struct BackupFileItem {
  // A position written as text: three files have "0", "1" and "2". It shifts when the list
  // changes, so a restore names its file by `Filename` instead.
  std::string Id;
  std::string Filename;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&BackupFileItem::Id, "", "id"},
                      dal::Field{&BackupFileItem::Filename, "", "filename"});
};

// The schedule save's body; a missing or null key reads as false or "".
struct SaveAutoBackupRequest {
  // The two switches are independent, and both may be on: daily at Value1, weekly on WeekSelect at
  // Value2. Nothing here ties a switch to its time, so a body with only `isBackupEveryday` true
  // reads as true with an empty Value1.
  bool IsBackupEveryday = false;
  bool IsBackupEveryWeek = false;
  std::string Value1;      // daily time "HH:MM"
  // Counting starts at Sunday, so Monday is "2", not "1".
  std::string WeekSelect;  // weekday number "1" Sunday ... "7" Saturday
  std::string Value2;      // weekly time "HH:MM"

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SaveAutoBackupRequest::IsBackupEveryday, "", "isBackupEveryday"},
      dal::Field{&SaveAutoBackupRequest::IsBackupEveryWeek, "", "isBackupEveryWeek"},
      dal::Field{&SaveAutoBackupRequest::Value1, "", "value1"},
      dal::Field{&SaveAutoBackupRequest::WeekSelect, "", "weekSelect"},
      dal::Field{&SaveAutoBackupRequest::Value2, "", "value2"});
};

// The schedule as the backup page reads it (the keys keep their capital first letters).
struct AutoBackupParameters {
  // Holds the same settings as SaveAutoBackupRequest under other names: Value1 is
  // TimeOfEveryDayBackup, Value2 is TimeOfEveryWeekBackup and WeekSelect is WeekOfEveryWeekBackup.
  // The weekday comes last here but before the weekly time there, so copy by name, not by
  // position.
  bool IsAutoBackEveryDay = false;
  bool IsAutoBackEveryWeek = false;
  std::string TimeOfEveryDayBackup;
  std::string TimeOfEveryWeekBackup;
  std::string WeekOfEveryWeekBackup;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&AutoBackupParameters::IsAutoBackEveryDay, "", "IsAutoBackEveryDay"},
      dal::Field{&AutoBackupParameters::IsAutoBackEveryWeek, "", "IsAutoBackEveryWeek"},
      dal::Field{&AutoBackupParameters::TimeOfEveryDayBackup, "", "TimeOfEveryDayBackup"},
      dal::Field{&AutoBackupParameters::TimeOfEveryWeekBackup, "", "TimeOfEveryWeekBackup"},
      dal::Field{&AutoBackupParameters::WeekOfEveryWeekBackup, "", "WeekOfEveryWeekBackup"});
};

// The restore's body: a file name of the backup folder.
struct RestoreRequest {
  // The name as the backup list gives it in BackupFileItem::Filename; an absent key leaves it
  // empty.
  std::string Filename;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&RestoreRequest::Filename, "", "filename"});
};

// The table groups to clear; a missing key is false.
struct ClearRequest {
  // Each group has its own flag, so one request can combine them freely: a body with only
  // `isNation` true leaves the other 26 false.
  bool IsNation = false;
  bool IsMarriage = false;
  bool IsPolitical = false;
  bool IsEducational = false;
  bool IsMajor = false;
  bool IsProfessional = false;
  bool IsPosition = false;
  bool IsTrade = false;
  bool IsJobtitle = false;
  bool IsDepartment = false;
  // Separate from IsResign and IsResignHistory below; the three keys are close in spelling, and
  // each sets only its own flag.
  bool IsResignation = false;
  // Setting this does not change the other flags: IsLabor stays false in the record, so the wider
  // reach has to come from the code that reads this flag.
  bool IsBaseInfo = false;  // the master records, with every per-person group
  bool IsLabor = false;
  bool IsTraining = false;
  bool IsCertificate = false;
  bool IsPositionDetail = false;
  bool IsOccupationInjury = false;
  bool IsLeave = false;
  bool IsPartyFee = false;
  bool IsTransfer = false;
  bool IsResign = false;
  bool IsResignHistory = false;  // the master records of resigned persons
  bool IsUsers = false;
  bool IsRole = false;
  bool IsAnnouncement = false;
  bool IsOperLog = false;
  bool IsLoginLog = false;

  // The keys here, not the member names, are what a request must send; IsAnnouncement, for one, is
  // read from `isAnnountcement`.
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&ClearRequest::IsNation, "", "isNation"},
                      dal::Field{&ClearRequest::IsMarriage, "", "isMarriage"},
                      dal::Field{&ClearRequest::IsPolitical, "", "isPolitical"},
                      dal::Field{&ClearRequest::IsEducational, "", "isEducational"},
                      dal::Field{&ClearRequest::IsMajor, "", "isMajor"},
                      dal::Field{&ClearRequest::IsProfessional, "", "isProfessional"},
                      dal::Field{&ClearRequest::IsPosition, "", "isPosition"},
                      dal::Field{&ClearRequest::IsTrade, "", "isTrade"},
                      dal::Field{&ClearRequest::IsJobtitle, "", "isJobtitle"},
                      dal::Field{&ClearRequest::IsDepartment, "", "isDepartment"},
                      dal::Field{&ClearRequest::IsResignation, "", "isResignation"},
                      dal::Field{&ClearRequest::IsBaseInfo, "", "isBaseInfo"},
                      dal::Field{&ClearRequest::IsLabor, "", "isLabor"},
                      dal::Field{&ClearRequest::IsTraining, "", "isTraining"},
                      dal::Field{&ClearRequest::IsCertificate, "", "isCertificate"},
                      dal::Field{&ClearRequest::IsPositionDetail, "", "isPositionDetail"},
                      dal::Field{&ClearRequest::IsOccupationInjury, "", "isOccupationInjury"},
                      dal::Field{&ClearRequest::IsLeave, "", "isLeave"},
                      dal::Field{&ClearRequest::IsPartyFee, "", "isPartyFee"},
                      dal::Field{&ClearRequest::IsTransfer, "", "isTransfer"},
                      dal::Field{&ClearRequest::IsResign, "", "isResign"},
                      dal::Field{&ClearRequest::IsResignHistory, "", "isResignHistory"},
                      dal::Field{&ClearRequest::IsUsers, "", "isUsers"},
                      dal::Field{&ClearRequest::IsRole, "", "isRole"},
                      dal::Field{&ClearRequest::IsAnnouncement, "", "isAnnountcement"},
                      dal::Field{&ClearRequest::IsOperLog, "", "isOperLog"},
                      dal::Field{&ClearRequest::IsLoginLog, "", "isLoginLog"});
};

// The kinds whose records dated within [StartDate, EndDate] are deleted.
struct ClearByDateRequest {
  // Both ends count, so equal dates select a single day. The one range applies to all the kinds
  // flagged below.
  std::string StartDate;  // yyyy-MM-dd
  std::string EndDate;    // yyyy-MM-dd
  // Covers fewer groups than ClearRequest: the dictionaries, master records, users, roles and logs
  // have no flag here and cannot be cleared by date.
  bool IsTransferByDate = false;
  bool IsResignByDate = false;
  bool IsLaborByDate = false;
  bool IsTrainingByDate = false;
  bool IsCertificateByDate = false;
  bool IsPositionDetailByDate = false;
  bool IsOccupationInjuryByDate = false;
  bool IsLeaveByDate = false;
  bool IsPartyFeeByDate = false;
  bool IsAnnouncementByDate = false;

  // The flag keys end in `ByDate`, so a ClearRequest body matches none of them and selects no
  // kind.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&ClearByDateRequest::StartDate, "", "startDate"},
      dal::Field{&ClearByDateRequest::EndDate, "", "endDate"},
      dal::Field{&ClearByDateRequest::IsTransferByDate, "", "isTransferByDate"},
      dal::Field{&ClearByDateRequest::IsResignByDate, "", "isResignByDate"},
      dal::Field{&ClearByDateRequest::IsLaborByDate, "", "isLaborByDate"},
      dal::Field{&ClearByDateRequest::IsTrainingByDate, "", "isTrainingByDate"},
      dal::Field{&ClearByDateRequest::IsCertificateByDate, "", "isCertificateByDate"},
      dal::Field{&ClearByDateRequest::IsPositionDetailByDate, "", "isPositionDetailByDate"},
      dal::Field{&ClearByDateRequest::IsOccupationInjuryByDate, "", "isOccupationInjuryByDate"},
      dal::Field{&ClearByDateRequest::IsLeaveByDate, "", "isLeaveByDate"},
      dal::Field{&ClearByDateRequest::IsPartyFeeByDate, "", "isPartyFeeByDate"},
      dal::Field{&ClearByDateRequest::IsAnnouncementByDate, "", "isAnnountcementByDate"});
};

}  // namespace kv::dto::database
