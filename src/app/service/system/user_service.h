#pragma once
// Users: the lookups of sign-in and the permission check, and user administration (list,
// detail, create, update, delete, status, passwords, roles, avatars, import).
//
// Reads report no errors (a failed read looks like no rows or a record of zeros). The steps
// that change several rows run as one transaction and let dal::DbError through; the handler
// answers its text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/system/user.h"
#include "common/excel/xlsx_reader.h"
#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

using dto::system::SaveUser;
using dto::system::UserDetailResponse;
using dto::system::UserListRequest;
using dto::system::UserListResponse;
using dto::system::UserTokenResponse;

// The columns of a UserListResponse read from `sys_user u` (the user list and a role's users).
inline constexpr const char* kUserListSelect =
    "SELECT u.user_id, u.user_name, u.nick_name, u.email, u.phonenumber, u.sex, u.login_ip,"
    " u.login_date, u.status, u.remark, u.create_time";

struct UserPage {
  std::vector<UserListResponse> rows;
  std::int64_t total = 0;
};

class UserService {
 public:
  // On the pool, each change step runs in a transaction of its own; on a transaction, the
  // steps join it.
  explicit UserService(dal::Executor& db) : DB(db) {}
  explicit UserService(dal::Db& db) : DB(db), pool_(&db) {}

  // Id, names, password hash and status of the user with that login name (of several, the
  // highest id); userId 0 when there is none or the read fails.
  UserTokenResponse GetUserByUsername(const std::string& userName);

  // The user with that id; userId 0 when there is none or the read fails.
  UserDetailResponse GetUserByUserId(std::int64_t userId);

  // Whether one of the strings is the perms of an enabled menu entry of an enabled role of the
  // user. Exact text match; no special case for the super administrator; false on failure.
  bool UserHasPerms(std::int64_t userId, const std::vector<std::string>& perms);

  // Stamps the last login's address and time on the user's row.
  void UpdateLoginInfo(std::int64_t userId, const std::string& ip, const datetime::Datetime& at);

  // The filtered users by user_id. Empty or "all" selections: one page (when paging) with the
  // count; an id list: exactly those users, unpaged, total 0; a text without ids: every
  // filtered user, unpaged, total 0.
  UserPage GetUserList(bool isPaging, const UserListRequest& req);
  // The rows of an export: empty selections the current page, "all" or no ids every filtered
  // user, ids exactly those.
  std::vector<UserListResponse> GetUserExportList(const UserListRequest& req);

  // One column of the users with those ids, in the database's order; unknown ids add nothing.
  // A failed read throws dal::DbError (the delete answers it).
  std::vector<std::string> GetUserNames(const std::vector<std::int64_t>& userIds);
  std::vector<std::string> GetUserAvatars(const std::vector<std::int64_t>& userIds);

  // Inserts the user (taking over an uploaded avatar) and links the roles in the given order;
  // returns the new id.
  std::int64_t CreateUser(const SaveUser& user, const std::vector<std::int64_t>& roleIds);
  // Writes the non-empty fields of `user` (taking over an uploaded avatar) with a fresh
  // update_time; nothing at all when every field is empty. A role list replaces the user's
  // roles. Returns the avatar text as stored ("" when none was given).
  std::string UpdateUser(const SaveUser& user,
                         const std::optional<std::vector<std::int64_t>>& roleIds);
  // Deletes the users with their role links and inbox rows.
  void DeleteUser(const std::vector<std::int64_t>& userIds);
  // Empties the user's avatar; the file stays.
  void CleanUserAvatar(std::int64_t userId);
  // Sets the password hash of every user in the given order and returns their names. An id
  // without a user rolls the whole batch back (dal::DbError "用户不存在").
  std::vector<std::string> BatchResetPwd(const std::vector<std::int64_t>& userIds,
                                         const std::string& hash, const std::string& operName);
  // Replaces the user's role links by these, in the given order.
  void AddAuthRole(std::int64_t userId, const std::vector<std::int64_t>& roleIds);
  // Inserts every user in order; all or none. Returns the number inserted.
  std::int64_t BatchImportUsers(const std::vector<SaveUser>& users);
  // The import of a read sheet (ReadImportSheet has refused an empty one): the titles 用户账号
  // and 用户昵称 must be in the header; every row needs both, an account not stored and not
  // brought by an earlier row; the accounts start with the configured initial password
  // (user.importPassword, six digits) and are created by `operName`. Returns "" with the
  // number stored in *stored, or the refusal, storing nothing.
  std::string ImportUsers(const excel::Sheet& sheet, const std::string& operName,
                          std::int64_t* stored);

  dal::Executor& DB;

 private:
  template <typename F>
  void InTransaction(F&& step);
  dal::Db* pool_ = nullptr;
};

// Ends every open session of these users. Failures of the session store are ignored: the
// change they follow has already been made.
void EndUserSessions(const std::vector<std::int64_t>& userIds);

// ---- passwords --------------------------------------------------------------------------------

// The hash of a new password, or the refusal: "密码不能为空", "密码长度不能超过72个字节",
// "密码加密失败".
struct PasswordHash {
  std::string hash;
  std::string error;
};
PasswordHash HashNewPassword(const std::string& password);

// ---- avatars ----------------------------------------------------------------------------------

// "/" + upFilesPath + "avatar/": where avatar paths begin.
std::string AvatarUrlPrefix();

// Takes an uploaded avatar over for a user: renames upFiles/avatar/<file> to
// <userName>_<file> without replacing another file, and returns the path to store. Any other
// text, a user name holding a path separator, or a failed rename leaves the text as it came.
// `update`: a file already named for the user stays as it is.
std::string AdoptAvatar(const std::string& avatar, const std::string& userName, bool update);

// Removes the avatar files of deleted users: only plain file names directly in the avatar
// folder, and only files no remaining user refers to. Errors are ignored.
void RemoveAvatarFiles(dal::Executor& db, const std::vector<std::string>& avatars);

// What an avatar file is by its content: "jpeg", "png", "svg", or "" for anything else.
std::string AvatarKindOfContent(const std::string& content);
// What an avatar file is by its name's extension (any case): "jpeg" for .jpg/.jpeg, "png",
// "svg", or "".
std::string AvatarKindOfName(const std::string& fileName);

}  // namespace kv::service::system
