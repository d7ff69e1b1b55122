/*
 * Reads and writes the user rows, their role links, password hashes and avatar files. Lookups and
 * lists run one statement on the executor the service was built on, while changes that touch
 * several rows go through InTransaction, whose step has to use the executor handed to it. Creating
 * or updating a user first lets AdoptAvatar rename an uploaded file, so that the row stores the
 * final path. Deleting needs an order of calls: avatar texts are read before the rows go, and
 * RemoveAvatarFiles runs after, because it keeps a file that a row still names.
 */
#include "app/service/system/user_service.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "app/dto/list_frame.h"
#include "app/model/system/access_control.h"
#include "app/model/system/sys_annountcement_send.h"
#include "app/service/first_row.h"
#include "app/service/system/online_user_service.h"
#include "app/token/token.h"
#include "common/password/password.h"
#include "config/config.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"
#include "framework/dal/where.h"

namespace kv::service::system {

namespace {

using model::system::SysUser;

constexpr const char* kSelectUserByName =
    "SELECT user_id, user_name, nick_name, password, status FROM sys_user"
    " WHERE user_name = ? ORDER BY user_id DESC LIMIT 1";

constexpr const char* kSelectUserById =
    "SELECT user_id, user_name, nick_name, email, phonenumber, sex, avatar, password, login_ip,"
    " login_date, status, create_time, remark FROM sys_user WHERE user_id = ? LIMIT 1";

// Ends in "AND ", so a condition on the menu entry has to be appended. An entry reached through
// two roles counts twice, which is harmless as long as the result is only compared with 0.
constexpr const char* kCountUserPerms =
    "SELECT COUNT(*) FROM sys_user_role ur"
    " INNER JOIN sys_role r ON ur.role_id = r.role_id AND r.status = '0'"
    " INNER JOIN sys_role_menu rm ON rm.role_id = r.role_id"
    " INNER JOIN sys_menu m ON m.menu_id = rm.menu_id AND m.status = '0'"
    " WHERE ur.user_id = ? AND ";

constexpr const char* kUpdateLoginInfo =
    "UPDATE sys_user SET login_ip = ?, login_date = ?, update_time = ? WHERE user_id = ?";

// The trailing space lets a WHERE or an ORDER BY be appended directly.
const std::string kUserListColumns = std::string(kUserListSelect) + " FROM sys_user u ";

// FOR UPDATE locks the row until the transaction ends, so the user can't be renamed or deleted
// between reading the name and writing the password.
constexpr const char* kSelectUserNameForUpdate =
    "SELECT user_name FROM sys_user WHERE user_id = ? FOR UPDATE";

constexpr const char* kResetPassword =
    "UPDATE sys_user SET password = ?, update_by = ?, update_time = ? WHERE user_id = ?";
// For a reset without a new hash: the stored password stays and only the stamp changes.
constexpr const char* kResetPasswordKeepHash =
    "UPDATE sys_user SET update_by = ?, update_time = ? WHERE user_id = ?";

constexpr const char* kInsertUserRole =
    "INSERT INTO sys_user_role (user_id, role_id) VALUES (?, ?)";
constexpr const char* kDeleteUserRoles = "DELETE FROM sys_user_role WHERE user_id = ?";

constexpr const char* kCleanAvatar =
    "UPDATE sys_user SET avatar = '', update_time = ? WHERE user_id = ?";

constexpr const char* kCountAvatarUsers = "SELECT COUNT(*) FROM sys_user WHERE avatar = ?";

// The column name becomes part of the SQL text, since a name can't be a bound parameter; callers
// pass fixed literals. In fills params while it builds the id list, so the query can only run
// after both are complete.
std::vector<std::string> Column(dal::Executor& db, const char* column,
                                const std::vector<std::int64_t>& userIds) {
  dal::Params params;
  std::string sql = std::string("SELECT ") + column + " FROM sys_user WHERE " +
                    dal::In("user_id", userIds, params);
  return dal::Pluck(db, sql, params);
}

// The row a create or an import inserts: a new id, the defaults of sex and status, both times now.
SysUser RowOf(const SaveUser& u) {
  SysUser row = u;
  row.UserId = 0;
  // An import leaves the sex empty when its cell holds no known word, so such a user is stored
  // with "0".
  if (row.Sex.empty()) row.Sex = "0";
  if (row.Status.empty()) row.Status = "0";
  row.CreateTime = datetime::Datetime::Now();
  // Copied rather than read from the clock again, so that both times of a new row are equal.
  row.UpdateTime = row.CreateTime;
  return row;
}

// Takes the caller's executor so that the links succeed or fail with the caller's other
// statements. An empty list links nothing; a repeated id is inserted again, not skipped.
void LinkRoles(dal::Executor& ex, std::int64_t userId, const std::vector<std::int64_t>& roleIds) {
  for (std::int64_t roleId : roleIds) ex.Exec(kInsertUserRole, dal::Args(userId, roleId));
}

dal::Where ListFilters(const UserListRequest& req) {
  dal::Where w;
  w.Text("u.user_name", req.UserName, true);
  w.Text("u.nick_name", req.NickName, true);
  w.Text("u.phonenumber", req.Phonenumber, true);
  w.Eq("u.sex", req.Sex);
  w.Eq("u.status", req.Status);
  w.Between("u.login_date", req.LoginDateBegin, req.LoginDateEnd);
  return w;
}

std::vector<UserListResponse> ReadUsers(dal::Executor& db, const std::string& rest,
                                        const dal::Params& params) {
  return dal::ReadAll<UserListResponse>(db.Query(kUserListColumns + rest, params));
}

}  // namespace

// Without a pool the step runs on DB, and committing is left to whoever owns that transaction.
// With a pool, an exception from the step skips Commit, so nothing is kept. A step that used DB
// instead of its argument would, on the pool, write outside the transaction. A plain return inside
// a step ends only the step; the commit still follows.
template <typename F>
void UserService::InTransaction(F&& step) {
  if (!pool_) {
    step(DB);
    return;
  }
  dal::Tx tx = pool_->Begin();
  step(tx);
  tx.Commit();
}

// ---- lookups ----------------------------------------------------------------------------------

UserTokenResponse UserService::GetUserByUsername(const std::string& userName) {
  return FirstRowOrEmpty<UserTokenResponse>(DB, kSelectUserByName, dal::Args(userName));
}

UserDetailResponse UserService::GetUserByUserId(std::int64_t userId) {
  return FirstRowOrEmpty<UserDetailResponse>(DB, kSelectUserById, dal::Args(userId));
}

bool UserService::UserHasPerms(std::int64_t userId, const std::vector<std::string>& perms) {
  // An empty list grants nothing, and it never reaches the IN clause.
  if (perms.empty()) return false;
  // The user id goes in first because its placeholder stands before those of the perms, which In
  // appends.
  dal::Params params = dal::Args(userId);
  std::string sql = kCountUserPerms + dal::In("m.perms", perms, params);
  try {
    return dal::QueryInt(DB, sql, params) > 0;
  } catch (const dal::DbError&) {
    return false;
  }
}

void UserService::UpdateLoginInfo(std::int64_t userId, const std::string& ip,
                                  const datetime::Datetime& at) {
  DB.Exec(kUpdateLoginInfo, dal::Args(ip, at, datetime::Datetime::Now(), userId));
}

UserPage UserService::GetUserList(bool isPaging, const UserListRequest& req) {
  UserPage out;
  dal::Where w = ListFilters(req);
  dto::Selection sel = dto::ParseSelections(req.Selections);
  if (sel.kind == dto::Selection::Page || sel.kind == dto::Selection::All) {
    // Counted with the same filters as the rows but without the page limits, so the total covers
    // all pages.
    out.total = dal::QueryInt(DB, "SELECT COUNT(*) FROM sys_user u " + w.Sql(), w.Params());
    if (!isPaging) {
      out.rows = ReadUsers(DB, w.Sql() + " ORDER BY u.user_id", w.Params());
      return out;
    }
    out.rows =
        dto::PageRows<UserListResponse>(DB, kUserListColumns + w.Sql() + " ORDER BY u.user_id",
                                        w.Params(), req.PageNum, req.PageSize);
    return out;
  }
  if (sel.kind == dto::Selection::Ids) {
    dal::Params ps;
    // Built in its own statement: In has to fill ps before ps is moved, and the evaluation order
    // of arguments in a single call isn't fixed.
    std::string in = dal::In("u.user_id", sel.ids, ps);
    w.And(in, std::move(ps));
  }
  // Reached by an id list and by a selection text without ids; total keeps its 0 in both cases.
  out.rows = ReadUsers(DB, w.Sql() + " ORDER BY u.user_id", w.Params());
  return out;
}

std::vector<UserListResponse> UserService::GetUserExportList(const UserListRequest& req) {
  dal::Where w = ListFilters(req);
  dto::Selection sel = dto::ParseSelections(req.Selections);
  // Only an empty selection is paged here. "All" falls through to the unpaged read below, unlike
  // in GetUserList, where it follows the paging flag.
  if (sel.kind == dto::Selection::Page) {
    return dto::PageRows<UserListResponse>(DB, kUserListColumns + w.Sql() + " ORDER BY u.user_id",
                                           w.Params(), req.PageNum, req.PageSize);
  }
  if (sel.kind == dto::Selection::Ids) {
    dal::Params ps;
    std::string in = dal::In("u.user_id", sel.ids, ps);
    w.And(in, std::move(ps));
  }
  return ReadUsers(DB, w.Sql() + " ORDER BY u.user_id", w.Params());
}

std::vector<std::string> UserService::GetUserNames(const std::vector<std::int64_t>& userIds) {
  return Column(DB, "user_name", userIds);
}

// Call this before DeleteUser, since the texts vanish with the rows.
std::vector<std::string> UserService::GetUserAvatars(const std::vector<std::int64_t>& userIds) {
  return Column(DB, "avatar", userIds);
}

// ---- changes ------------------------------------------------------------------------------------

std::int64_t UserService::CreateUser(const SaveUser& user,
                                     const std::vector<std::int64_t>& roleIds) {
  std::int64_t id = 0;
  InTransaction([&](dal::Executor& ex) {
    SaveUser u = user;
    // The rename comes before the insert so that the row holds the new path. The false adds the
    // user's name even when the file already starts with it.
    u.Avatar = AdoptAvatar(u.Avatar, u.UserName, false);
    // The links need the new id, so the user's row has to be inserted first.
    id = dal::Insert(ex, RowOf(u));
    LinkRoles(ex, id, roleIds);
  });
  return id;
}

std::string UserService::UpdateUser(const SaveUser& user,
                                    const std::optional<std::vector<std::int64_t>>& roleIds) {
  // A copy, because adoption may change the path, and the caller gets back the text that was
  // written.
  std::string avatar = user.Avatar;
  InTransaction([&](dal::Executor& ex) {
    if (!avatar.empty()) {
      std::string owner = user.UserName;
      // When the update carries no user name, the stored one is read through ex, inside the same
      // transaction. An unknown id gives an empty name, and the avatar text then stays as it came.
      if (owner.empty()) owner = UserService(ex).GetUserByUserId(user.UserId).UserName;
      if (!owner.empty()) avatar = AdoptAvatar(avatar, owner, true);
    }
    std::string set;
    dal::Params params;
    // Adds the column and its value together, which keeps placeholders and parameters in step.
    // Empty values are skipped, so this path can't clear a field; CleanUserAvatar exists for the
    // avatar.
    auto put = [&](const char* column, const std::string& value) {
      if (value.empty()) return;
      if (!set.empty()) set += ", ";
      set.append(column).append(" = ?");
      params.push_back(dal::ToParam(value));
    };
    put("user_name", user.UserName);
    put("nick_name", user.NickName);
    put("email", user.Email);
    put("phonenumber", user.Phonenumber);
    put("sex", user.Sex);
    put("avatar", avatar);
    put("password", user.Password);
    put("status", user.Status);
    put("update_by", user.UpdateBy);
    put("remark", user.Remark);
    // Leaves before the role links too: a role list on its own changes nothing. A non-empty
    // UpdateBy already counts as a field.
    if (set.empty()) return;
    // These two must follow the fields, in this order. With only a nickname and an email set, the
    // statement has four placeholders: nick_name, email, update_time, user_id.
    params.push_back(dal::ToParam(datetime::Datetime::Now()));
    params.push_back(dal::ToParam(user.UserId));
    ex.Exec("UPDATE sys_user SET " + set + ", update_time = ? WHERE user_id = ?", params);
    // An absent list keeps the roles, while a present but empty one removes them all.
    if (roleIds) {
      ex.Exec(kDeleteUserRoles, dal::Args(user.UserId));
      LinkRoles(ex, user.UserId, *roleIds);
    }
  });
  return avatar;
}

void UserService::DeleteUser(const std::vector<std::int64_t>& userIds) {
  InTransaction([&](dal::Executor& ex) {
    const std::string_view tables[] = {model::system::SysUser::kTable,
                                       model::system::SysUserRole::kTable,
                                       model::system::SysAnnouncementSend::kTable};
    for (std::string_view table : tables) {
      // Made anew for each table, because In appends to the parameters it is given.
      dal::Params params;
      std::string in = dal::In("user_id", userIds, params);
      ex.Exec("DELETE FROM " + std::string(table) + " WHERE " + in, params);
    }
  });
}

void UserService::CleanUserAvatar(std::int64_t userId) {
  DB.Exec(kCleanAvatar, dal::Args(datetime::Datetime::Now(), userId));
}

std::vector<std::string> UserService::BatchResetPwd(const std::vector<std::int64_t>& userIds,
                                                    const std::string& hash,
                                                    const std::string& operName) {
  std::vector<std::string> names;
  InTransaction([&](dal::Executor& ex) {
    for (std::int64_t id : userIds) {
      auto found = dal::Pluck(ex, kSelectUserNameForUpdate, dal::Args(id));
      // Throwing leaves InTransaction before its commit, so on the pool the resets already made
      // for earlier ids are undone as well.
      if (found.empty()) throw dal::DbError(0, "用户不存在");
      names.push_back(found.front());
      auto now = datetime::Datetime::Now();
      if (hash.empty()) {
        ex.Exec(kResetPasswordKeepHash, dal::Args(operName, now, id));
      } else {
        ex.Exec(kResetPassword, dal::Args(hash, operName, now, id));
      }
    }
  });
  return names;
}

void UserService::AddAuthRole(std::int64_t userId, const std::vector<std::int64_t>& roleIds) {
  InTransaction([&](dal::Executor& ex) {
    // Old links go first, in the same transaction as the new ones, so a failed insert on the pool
    // doesn't leave the user without roles. An empty list removes every role.
    ex.Exec(kDeleteUserRoles, dal::Args(userId));
    LinkRoles(ex, userId, roleIds);
  });
}

// Stores rows only: no roles are linked and no avatar is adopted. The password must already be a
// hash, as it is inserted unchanged.
std::int64_t UserService::BatchImportUsers(const std::vector<SaveUser>& users) {
  std::int64_t n = 0;
  InTransaction([&](dal::Executor& ex) {
    for (const auto& u : users) {
      dal::Insert(ex, RowOf(u));
      ++n;
    }
  });
  return n;
}

// ---- sessions -----------------------------------------------------------------------------------

void EndUserSessions(const std::vector<std::int64_t>& userIds) {
  if (userIds.empty()) return;
  // A set, because membership is tested per session.
  std::set<std::int64_t> doomedIds(userIds.begin(), userIds.end());
  OnlineUserService(dal::DB()).EndSessions(
      [&](const token::UserTokenResponse& s) { return doomedIds.count(s.UserId) > 0; });
}

// ---- passwords ----------------------------------------------------------------------------------

PasswordHash HashNewPassword(const std::string& password) {
  if (password.empty()) return {"", "密码不能为空"};
  // The size is in bytes, not characters: 25 Chinese characters at three UTF-8 bytes each make 75,
  // over the 72 that the message names.
  if (password.size() > password::kMaxBytes) return {"", "密码长度不能超过72个字节"};
  std::string hash = password::Generate(password);
  if (hash.empty()) return {"", "密码加密失败"};
  return {hash, ""};
}

// ---- avatars ------------------------------------------------------------------------------------

namespace {

// substr stops at the end of a shorter text, so that case compares unequal instead of reading past
// it.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A name that stays directly inside the avatar folder.
bool PlainFileName(std::string_view name) {
  // The explicit length 3 keeps the NUL in the set, which a plain literal would lose. A NUL has to
  // be refused because c_str() would end the path there.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The avatar folder on disk: upFilesPath + "avatar/".
std::string AvatarFolder() { return config::Data.kvsoft.upFilesPath + "avatar/"; }

// Works byte by byte. The unsigned char matters: tolower on a negative char is undefined.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

}  // namespace

// The disk folder with a slash in front, so cutting this prefix off a stored text leaves the name
// inside the folder.
std::string AvatarUrlPrefix() { return "/" + AvatarFolder(); }

// For user "ann", a file "1.png" becomes "ann_1.png". A file "ann_1.png" stays as it is on an
// update, but becomes "ann_ann_1.png" on a create. Each early return hands back the text
// unchanged, so the caller can store the result without checking for failure.
std::string AdoptAvatar(const std::string& avatar, const std::string& userName, bool update) {
  const std::string prefix = AvatarUrlPrefix();
  if (!StartsWith(avatar, prefix)) return avatar;
  std::string file = avatar.substr(avatar.find_last_of('/') + 1);
  if (!PlainFileName(file)) return avatar;
  // The user name becomes part of the file name, so a separator in it would point to another
  // folder.
  if (userName.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return avatar;
  const std::string adopted = userName + "_" + file;
  if (update && StartsWith(file, userName + "_")) return avatar;
  const std::string from = AvatarFolder() + file;
  const std::string to = AvatarFolder() + adopted;
  // link + unlink rather than rename: a file of that name already there is never replaced.
  if (::link(from.c_str(), to.c_str()) != 0) return avatar;
  ::unlink(from.c_str());
  return prefix + adopted;
}

// Run it after the users' rows are deleted: while a row still holds the text, the count is above 0
// and the file stays.
void RemoveAvatarFiles(dal::Executor& db, const std::vector<std::string>& avatars) {
  const std::string prefix = AvatarUrlPrefix();
  for (const auto& avatar : avatars) {
    if (!StartsWith(avatar, prefix)) continue;
    // Everything after the prefix is taken, so a path into a subfolder still contains a slash and
    // is skipped by the next check.
    std::string file = avatar.substr(prefix.size());
    if (!PlainFileName(file)) continue;
    try {
      // Another account may point at the same file (its avatar text was given, not uploaded).
      if (dal::QueryInt(db, kCountAvatarUsers, dal::Args(avatar)) > 0) continue;
    } catch (const dal::DbError&) {
      // Without a count it is unknown whether the file is still in use, so it stays.
      continue;
    }
    ::unlink((AvatarFolder() + file).c_str());
  }
}

std::string AvatarKindOfContent(const std::string& content) {
  std::string_view c(content);
  if (c.size() >= 3 && c.substr(0, 3) == "\xFF\xD8\xFF") return "jpeg";
  if (c.size() >= 8 && c.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return "png";
  // SVG is text: an optional byte-order mark and blanks, then markup that holds an <svg> root.
  if (StartsWith(c, "\xEF\xBB\xBF")) c.remove_prefix(3);
  std::size_t start = c.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || c[start] != '<') return "";
  // Only the first 4096 bytes are searched, in lower case; a root element that starts later isn't
  // found.
  std::string head = Lower(std::string(c.substr(start, 4096)));
  // The opening is checked as well as the root, so an HTML page with an embedded svg element gives
  // "".
  if (!StartsWith(head, "<?xml") && !StartsWith(head, "<svg") && !StartsWith(head, "<!--") &&
      !StartsWith(head, "<!doctype svg")) {
    return "";
  }
  return head.find("<svg") != std::string::npos ? "svg" : "";
}

// Only the text after the last dot counts: "a.b.PNG" gives "png", "photo." gives "". Both JPEG
// spellings give "jpeg", the same word AvatarKindOfContent uses, so the two results can be
// compared directly.
std::string AvatarKindOfName(const std::string& fileName) {
  std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = Lower(fileName.substr(dot + 1));
  if (ext == "jpg" || ext == "jpeg") return "jpeg";
  if (ext == "png" || ext == "svg") return ext;
  return "";
}

}  // namespace kv::service::system
