/*
 * Turns the switches of a clearing request into ordered deletes driven by constant tables, so a
 * new kind of data needs a new table entry rather than new code. Both requests take the same path:
 * inside InTransaction each chosen entry first collects the stored file paths of its rows and then
 * deletes them. A failed delete throws Failed, which leaves the transaction before its commit and
 * comes back as the returned message. The collected paths live outside the transaction and are
 * used only once it has committed, because a removed file cannot be rolled back.
 */
#include "app/service/database/data_clear_service.h"

#include <functional>
#include <string_view>

#include "app/service/system/user_service.h"
#include "common/upload/stored_file.h"
#include "framework/datetime/datetime.h"

namespace kv::service::database {

namespace {

using dto::database::ClearByDateRequest;
using dto::database::ClearRequest;

// ---- the table groups -------------------------------------------------------------------------

struct Delete {
  // Runs without parameters, so a condition that spares a row has to stand in the text itself.
  const char* sql;
  const char* failure;  // followed by the database's text
};

// A group: reads that collect stored file paths (a failing read only keeps its files), then its
// deletes in order.
struct Group {
  // A pointer to member lets the table name a switch of the request: RunGroup reads it with
  // req.*g.flag, and ClearData sets it on a copy.
  bool ClearRequest::*flag;
  // These must run before the deletes, since the rows holding the paths are gone afterwards.
  std::vector<const char*> pathReads;
  std::vector<Delete> deletes;
};

// Dictionaries and departments, before the personnel records.
const std::vector<Group> kReferenceGroups = {
    {&ClearRequest::IsNation, {}, {{"DELETE FROM nation_set", "清除民族类型数据失败: "}}},
    {&ClearRequest::IsMarriage, {}, {{"DELETE FROM marriage_set", "清除婚姻状况数据失败: "}}},
    {&ClearRequest::IsPolitical, {}, {{"DELETE FROM political_set", "清除政治面貌数据失败: "}}},
    {&ClearRequest::IsEducational, {}, {{"DELETE FROM educational_set", "清除文化程度数据失败: "}}},
    {&ClearRequest::IsMajor, {}, {{"DELETE FROM major_set", "清除所学专业数据失败: "}}},
    {&ClearRequest::IsProfessional,
     {},
     {{"DELETE FROM professional_set", "清除职称级别数据失败: "}}},
    {&ClearRequest::IsPosition, {}, {{"DELETE FROM position_set", "清除职务类型数据失败: "}}},
    {&ClearRequest::IsTrade, {}, {{"DELETE FROM trade_set", "清除工种类型数据失败: "}}},
    {&ClearRequest::IsJobtitle, {}, {{"DELETE FROM jobtitle_set", "清除岗位名称数据失败: "}}},
    {&ClearRequest::IsDepartment,
     {},
     {{"DELETE FROM department_set WHERE dept_id <> 100", "清除部门数据失败: "}}},
    {&ClearRequest::IsResignation, {}, {{"DELETE FROM resignation_set", "清除离职原因数据失败: "}}},
};

// The records kept per person, in their order.
const std::vector<Group> kPersonGroups = {
    {&ClearRequest::IsLabor,
     {"SELECT file_path FROM contract_attachments"},
     {{"DELETE FROM contract_attachments", "清除合同附件数据失败: "},
      {"DELETE FROM contract_terminations", "清除合同终止数据失败: "},
      {"DELETE FROM contract_renewals", "清除合同续签数据失败: "},
      {"DELETE FROM contracts", "清除合同数据失败: "}}},
    {&ClearRequest::IsTraining, {}, {{"DELETE FROM training", "清除培训数据失败: "}}},
    {&ClearRequest::IsCertificate,
     {"SELECT pic_url FROM certificate_picture"},
     {{"DELETE FROM certificate_picture", "清除证件图片数据失败: "},
      {"DELETE FROM certificate_review", "清除证件复审数据失败: "},
      {"DELETE FROM certificate", "清除证件数据失败: "}}},
    {&ClearRequest::IsPositionDetail,
     {},
     {{"DELETE FROM position_details", "清除岗位情况数据失败: "}}},
    {&ClearRequest::IsOccupationInjury,
     {"SELECT pic_url FROM injury_picture"},
     {{"DELETE FROM injury_picture", "清除工伤图片数据失败: "},
      {"DELETE FROM occupation_injury", "清除工伤数据失败: "}}},
    {&ClearRequest::IsLeave,
     {"SELECT pic_url FROM leave_picture"},
     {{"DELETE FROM leave_picture", "清除请假图片数据失败: "},
      {"DELETE FROM leave_manage", "清除请销假数据失败: "}}},
    {&ClearRequest::IsPartyFee, {}, {{"DELETE FROM party_fee_records", "清除党费数据失败: "}}},
    {&ClearRequest::IsTransfer, {}, {{"DELETE FROM info_transfer", "清除人员调动数据失败: "}}},
    {&ClearRequest::IsResign, {}, {{"DELETE FROM info_resign", "清除人员离职数据失败: "}}},
    {&ClearRequest::IsResignHistory,
     {},
     {{"DELETE FROM baseinfo WHERE sflz = 1", "清除离职历史档案失败: "}}},
};

// Kept out of kPersonGroups because ClearData runs it after all of them, so the records kept per
// person go before the people they belong to.
const Group kBaseInfoGroup = {
    &ClearRequest::IsBaseInfo, {}, {{"DELETE FROM baseinfo", "清除基础档案数据失败: "}}};

// The condition must stay the same as in kUserGroup: a wider one here would end the sessions of a
// user who was not deleted.
constexpr const char* kUsersToDelete = "SELECT user_id FROM sys_user WHERE user_id <> 1";
// The role links go before the users, and the avatar paths are read before either delete.
const Group kUserGroup = {
    &ClearRequest::IsUsers,
    {"SELECT avatar FROM sys_user WHERE user_id <> 1"},
    {{"DELETE FROM sys_user_role WHERE user_id <> 1", "清除用户角色关联失败: "},
     {"DELETE FROM sys_user WHERE user_id <> 1", "清除用户数据失败: "}}};

// Roles, notices and the logs, after the users.
const std::vector<Group> kSystemGroups = {
    {&ClearRequest::IsRole,
     {},
     {{"DELETE FROM sys_role_menu WHERE role_id <> 1", "清除角色菜单关联失败: "},
      {"DELETE FROM sys_role WHERE role_id <> 1", "清除角色数据失败: "}}},
    {&ClearRequest::IsAnnouncement,
     {},
     {{"DELETE FROM sys_annountcement_send", "清除通告发送记录失败: "},
      {"DELETE FROM sys_annountcement", "清除通告消息数据失败: "}}},
    {&ClearRequest::IsOperLog, {}, {{"DELETE FROM sys_oper_log", "清除操作日志失败: "}}},
    {&ClearRequest::IsLoginLog, {}, {{"DELETE FROM sys_logininfor", "清除登录日志失败: "}}},
};

// ---- the kinds cleared by date ----------------------------------------------------------------

// Rows deleted first whose `link` column holds a chosen row's key (and that meet `extra`).
struct Dependent {
  const char* table;
  // Table and column names are joined into the SQL text as they are, so they must come from
  // constants; the key values are bound as parameters.
  const char* link;
  const char* pathColumn;  // stored file paths to remove, or nullptr
  // Joined straight after the key condition, so it has to begin with a space and AND, as " AND
  // sflz = 1" does.
  const char* extra;       // a further condition, or ""
  const char* failure;
};

struct DatedKind {
  bool ClearByDateRequest::*flag;
  const char* table;
  // Not the same column for each kind: info_resign is linked by bid, the others by id.
  const char* key;         // what the dependents link to
  const char* dateColumn;  // chosen when within the range, both ends included
  // With true, 2024-03-01 to 2024-03-31 is bound as 2024-03-01 00:00:00 to 2024-03-31 23:59:59.
  // With bare dates, a row of 31 March at 10:00 would fall after the upper bound.
  bool dateTime;           // the column holds date and time: the range covers whole days
  std::vector<Dependent> dependents;
  const char* failure;
};

// clang-format off
const std::vector<DatedKind> kDatedKinds = {
    {&ClearByDateRequest::IsTransferByDate, "info_transfer", "id", "transfer_date", false, {},
     "按时间段清除人员调动数据失败: "},
    {&ClearByDateRequest::IsResignByDate, "info_resign", "bid", "resign_date", false,
     {{"baseinfo", "bid", nullptr, " AND sflz = 1", "按时间段清除离职历史档案(baseinfo)失败: "}},
     "按时间段清除人员离职数据失败: "},
    {&ClearByDateRequest::IsLaborByDate, "contracts", "id", "expiry_date", false,
     {{"contract_attachments", "contract_id", "file_path", "", "按时间段清除合同附件失败: "},
      {"contract_terminations", "contract_id", nullptr, "", "按时间段清除合同终止记录失败: "},
      {"contract_renewals", "contract_id", nullptr, "", "按时间段清除合同续签记录失败: "}},
     "按时间段清除劳动合同数据失败: "},
    {&ClearByDateRequest::IsTrainingByDate, "training", "id", "end_time", false, {},
     "按时间段清除培训数据失败: "},
    {&ClearByDateRequest::IsCertificateByDate, "certificate", "id", "end_date", false,
     {{"certificate_picture", "certificate_id", "pic_url", "", "按时间段清除证件图片失败: "},
      {"certificate_review", "c_id", nullptr, "", "按时间段清除证件复审记录失败: "}},
     "按时间段清除证件数据失败: "},
    {&ClearByDateRequest::IsPositionDetailByDate, "position_details", "id",
     "position_start_time", false, {}, "按时间段清除岗位情况数据失败: "},
    {&ClearByDateRequest::IsOccupationInjuryByDate, "occupation_injury", "id", "injury_date",
     true, {{"injury_picture", "injury_id", "pic_url", "", "按时间段清除工伤图片失败: "}},
     "按时间段清除工伤数据失败: "},
    {&ClearByDateRequest::IsLeaveByDate, "leave_manage", "id", "leave_end_date", false,
     {{"leave_picture", "leave_id", "pic_url", "", "按时间段清除请假图片失败: "}},
     "按时间段清除请销假数据失败: "},
    {&ClearByDateRequest::IsPartyFeeByDate, "party_fee_records", "id", "payment_date", false, {},
     "按时间段清除党费数据失败: "},
    {&ClearByDateRequest::IsAnnouncementByDate, "sys_annountcement", "id", "send_time", true,
     {{"sys_annountcement_send", "annt_id", nullptr, "", "按时间段清除通告发送记录失败: "}},
     "按时间段清除通告消息数据失败: "},
};
// clang-format on

// ---- running them -----------------------------------------------------------------------------

// A failed statement: the group's message with the database's text.
struct Failed {
  // A type of its own, so InTransaction can tell a message that already has its prefix from a
  // plain database error.
  std::string msg;
};

// Replaces the database error with Failed, which stops the remaining deletes and names the step
// that broke.
void Exec(dal::Tx& tx, const std::string& sql, const dal::Params& params, const char* failure) {
  try {
    tx.Exec(sql, params);
  } catch (const dal::DbError& e) {
    throw Failed{failure + std::string(e.what())};
  }
}

// Appends the non-blank values of the read; a failing read adds nothing.
void Collect(dal::Tx& tx, const std::string& sql, const dal::Params& params,
             std::vector<std::string>& paths) {
  // The error ends here so that a failed path read does not cancel the clearing: the rows are
  // still deleted and their files stay on disk.
  try {
    for (auto& p : dal::Pluck(tx, sql, params)) {
      // Only the test ignores white space; a kept path is passed on untrimmed.
      if (p.find_first_not_of(" \t\r\n\f\v") != std::string::npos) paths.push_back(std::move(p));
    }
  } catch (const dal::DbError&) {
  }
}

template <typename Request>
void RunGroup(dal::Tx& tx, const Group& g, const Request& req, std::vector<std::string>& paths) {
  // An unset switch skips the reads as well, so no file of a group that stays is put on the
  // removal list.
  if (!(req.*g.flag)) return;
  for (const char* read : g.pathReads) Collect(tx, read, {}, paths);
  // The first failing delete throws, so the later ones of the group do not run.
  for (const auto& d : g.deletes) Exec(tx, d.sql, {}, d.failure);
}

// Goes through all the person groups and leaves the choice to the switches in req, which may be
// the altered copy made by ClearData.
void clearSubData(dal::Tx& tx, const ClearRequest& req, std::vector<std::string>& paths) {
  for (const auto& g : kPersonGroups) RunGroup(tx, g, req, paths);
}

// Works in three steps: read the keys of the rows in the range, delete the dependents by those
// keys, then delete the rows by the same range. The dependents hold no date to choose by, so the
// keys must be read while the main rows still exist.
void RunDatedKind(dal::Tx& tx, const DatedKind& k, const std::string& from, const std::string& to,
                  std::vector<std::string>& paths) {
  const std::string range = std::string(" WHERE ") + k.dateColumn + " BETWEEN ? AND ?";
  const dal::Params bounds =
      k.dateTime ? dal::Args(from + " 00:00:00", to + " 23:59:59") : dal::Args(from, to);
  // Kinds without dependents need no keys and go straight to the final delete.
  if (!k.dependents.empty()) {
    std::vector<std::string> keys;
    try {
      keys = dal::Pluck(tx, std::string("SELECT ") + k.key + " FROM " + k.table + range, bounds);
    } catch (const dal::DbError&) {
      // The dependants stay; the chosen rows still go.
    }
    // Empty when no row is in the range or the key read failed; either way there is no key to
    // build a condition from.
    if (!keys.empty()) {
      for (const auto& d : k.dependents) {
        // Fresh for each dependent, because dal::In fills it with the keys that match the
        // placeholders of this one condition.
        dal::Params ps;
        std::string where = std::string(" WHERE ") + dal::In(d.link, keys, ps) + d.extra;
        if (d.pathColumn) {
          Collect(tx, std::string("SELECT ") + d.pathColumn + " FROM " + d.table + where, ps,
                  paths);
        }
        // Uses the same condition and parameters as the path read above, so the collected files
        // belong to the rows deleted here.
        Exec(tx, std::string("DELETE FROM ") + d.table + where, ps, d.failure);
      }
    }
  }
  // Chooses by date again rather than by key, so it also works for kinds without dependents and
  // after a failed key read.
  Exec(tx, std::string("DELETE FROM ") + k.table + range, bounds, k.failure);
}

// Removes a stored file ("/upFiles/...") when it is a file inside the upload folder; anything
// else, and any failure, is passed over in silence.
void deleteFile(const std::string& stored) {
  std::string_view rel = stored;
  // Both spellings end up alike: "/upFiles/a.jpg" and "upFiles/a.jpg" are each handed on as
  // "/upFiles/a.jpg".
  if (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  constexpr std::string_view kUpload = "upFiles/";
  // Also refuses "upFiles/" alone, which names the folder and not a file in it.
  if (rel.substr(0, kUpload.size()) != kUpload || rel.size() == kUpload.size()) return;
  (void)upload::RemoveStoredFile("/" + std::string(rel));
}

// Call this only after the commit. A path that cannot be removed does not stop the ones after it.
void RemoveFiles(const std::vector<std::string>& paths) {
  for (const auto& p : paths) deleteFile(p);
}

// Runs `work` in one transaction; "" after the commit, else the failure (rolled back).
std::string InTransaction(dal::Db& db, const std::function<void(dal::Tx&)>& work) {
  // On an exception tx is destroyed without a commit before a catch block runs. Exceptions other
  // than the two caught here go on to the caller.
  try {
    dal::Tx tx = db.Begin();
    work(tx);
    tx.Commit();
  } catch (const Failed& f) {
    return f.msg;
  } catch (const dal::DbError& e) {
    // Errors from Begin or Commit arrive here, so their text has no group message in front.
    return e.what();
  }
  return "";
}

}  // namespace

// Runs the groups in a fixed order: reference tables, person records, base records, users, then
// roles, notices and logs. One failure undoes all the groups that ran before it.
std::string DataClearService::ClearData(const ClearRequest& req) {
  std::vector<std::string> paths;
  std::vector<std::int64_t> users;
  std::string err = InTransaction(DB, [&](dal::Tx& tx) {
    for (const auto& g : kReferenceGroups) RunGroup(tx, g, req, paths);
    if (req.IsBaseInfo) {
      // Clearing the base records takes everything kept per person with it, even where those
      // switches are off: IsBaseInfo alone also clears contracts, training and leave. The switches
      // are set on a copy, so the caller's request stays as it was.
      ClearRequest all = req;
      for (const auto& g : kPersonGroups) all.*g.flag = true;
      clearSubData(tx, all, paths);
      RunGroup(tx, kBaseInfoGroup, req, paths);
    } else {
      clearSubData(tx, req, paths);
    }
    // The ids must be read before the group deletes the rows. If the read or a conversion fails,
    // the list keeps what it has so far and the users are still deleted.
    if (req.IsUsers) {
      try {
        for (const auto& id : dal::Pluck(tx, kUsersToDelete)) users.push_back(std::stoll(id));
      } catch (const std::exception&) {
      }
      RunGroup(tx, kUserGroup, req, paths);
    }
    for (const auto& g : kSystemGroups) RunGroup(tx, g, req, paths);
  });
  // Leaves before any file is touched, because after a rollback the rows still point to their
  // files.
  if (!err.empty()) return err;
  RemoveFiles(paths);
  // The list is empty unless IsUsers was set.
  system::EndUserSessions(users);
  return "";
}

std::string DataClearService::ClearDataByDate(const ClearByDateRequest& req) {
  // Any other text would reach the database as the lowest date, or as none at all.
  if (!datetime::ParseLayoutDate(req.StartDate) || !datetime::ParseLayoutDate(req.EndDate)) {
    // Returned before a transaction is begun, so a malformed date costs no database work.
    return "请选择完整的时间范围";
  }
  std::vector<std::string> paths;
  std::string err = InTransaction(DB, [&](dal::Tx& tx) {
    for (const auto& k : kDatedKinds) {
      // The chosen kinds share one transaction and one path list, so a failure in a later kind
      // also brings back the rows of the earlier ones.
      if (req.*k.flag) RunDatedKind(tx, k, req.StartDate, req.EndDate, paths);
    }
  });
  if (!err.empty()) return err;
  // Reached only after the commit, as in ClearData.
  RemoveFiles(paths);
  return "";
}

}  // namespace kv::service::database
