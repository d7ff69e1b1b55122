// The user import: the two required titles, each row's account and nickname, one initial
// password for every account, one transaction.

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/system/user_service.h"
#include "common/excel/importer.h"
#include "config/config.h"

namespace kv::service::system {

namespace {

using dto::system::UserImportRow;

// The sex column's text as stored: "1" for the female words, "0" for the male ones, "" else.
std::string ConvertSexToDatabase(std::string_view cell) {
  std::string s(excel::TrimSpace(cell));
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (s == "f" || s == "女" || s == "female" || s == "女性") return "1";
  if (s == "m" || s == "男" || s == "male" || s == "男性") return "0";
  return "";
}

std::string Trimmed(const std::string& s) { return std::string(excel::TrimSpace(s)); }

// The form of the initial password of imported accounts: six decimal digits.
bool IsSixDigits(const std::string& s) {
  return s.size() == 6 &&
         std::all_of(s.begin(), s.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; });
}

SaveUser UserOf(const UserImportRow& row, const std::string& operName) {
  SaveUser u;
  u.UserName = Trimmed(row.UserName);
  u.NickName = Trimmed(row.NickName);
  u.Sex = ConvertSexToDatabase(row.Sex);
  u.Phonenumber = Trimmed(row.Phonenumber);
  u.Email = Trimmed(row.Email);
  u.Remark = Trimmed(row.Remark);
  u.Status = "0";
  u.CreateBy = operName;
  return u;
}

// The hash every imported account starts with, from the configured initial password; "" or
// the refusal.
std::string InitialPasswordHash(std::string* hash) {
  const std::string& initial = config::Data.user.importPassword;
  if (initial.empty())
    return "未设置导入用户的初始密码（application.yaml 中 user.importPassword）";
  if (!IsSixDigits(initial))
    return "导入用户的初始密码必须是6位数字（application.yaml 中 user.importPassword）";
  auto hashed = HashNewPassword(initial);
  if (!hashed.error.empty()) return "导入用户的初始密码无效：" + hashed.error;
  *hash = hashed.hash;
  return "";
}

}  // namespace

std::string UserService::ImportUsers(const excel::Sheet& sheet, const std::string& operName,
                                     std::int64_t* stored) {
  excel::ImportColumns<UserImportRow> columns(sheet.Row(1));
  if (!columns.Has("userName")) return "Excel表头中未找到“用户账号”这一列！";
  if (!columns.Has("nickName")) return "Excel表头中未找到“用户昵称”这一列！";

  excel::ImportErrors errors;
  std::map<std::string, int> acceptedAt;  // account -> its row
  std::vector<SaveUser> accepted;
  for (const auto& item : excel::ReadImportRows(sheet, columns, false)) {
    if (item.blank) continue;
    SaveUser u = UserOf(item.record, operName);
    if (u.UserName.empty()) {
      errors.Add("第 %d 行的用户账号为空！", item.number);
    } else if (u.NickName.empty()) {
      errors.Add("第 %d 行的用户昵称为空！", item.number);
    } else if (GetUserByUsername(u.UserName).UserId > 0) {
      errors.Add("第 %d 行的用户账号 %s 已存在！", item.number, u.UserName);
    } else if (auto it = acceptedAt.find(u.UserName); it != acceptedAt.end()) {
      errors.Add("第 %d 行的用户账号 %s 与第 %d 行重复！", item.number, u.UserName, it->second);
    } else {
      acceptedAt.emplace(u.UserName, item.number);
      accepted.push_back(std::move(u));
    }
  }
  if (!errors.Empty()) return errors.Text(excel::kErrImportRows);
  if (accepted.empty()) return excel::kErrNoValidRows;

  // One hash for the whole import: every account of it starts with the same password.
  std::string hash;
  if (std::string refused = InitialPasswordHash(&hash); !refused.empty()) return refused;
  for (auto& u : accepted) u.Password = hash;
  try {
    *stored = BatchImportUsers(accepted);
  } catch (const std::exception& e) {
    return excel::ImportMessage("导入失败：%s", std::string_view(e.what()));
  }
  return "";
}

}  // namespace kv::service::system
