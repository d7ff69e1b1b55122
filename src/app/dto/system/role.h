#pragma once
// Request and reply records of roles: role administration, and the role rows that sign-in and
// user administration share.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/page_request.h"
#include "app/model/system/access_control.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

// An integer that a JSON body carries as a string ("2"); a bare JSON number does not bind.
struct QuotedInt {
  std::int64_t Value = 0;
};

}  // namespace kv::dto::system

namespace kv::dal {

template <>
struct Codec<dto::system::QuotedInt> {
  static Param ToParam(const dto::system::QuotedInt& v) { return v.Value; }
  static void FromCell(const Cell& c, dto::system::QuotedInt& out) {
    Codec<std::int64_t>::FromCell(c, out.Value);
  }
  static json ToJson(const dto::system::QuotedInt& v) { return std::to_string(v.Value); }
  static void FromJson(const json& j, dto::system::QuotedInt& out, std::string_view key) {
    bool ok = false;
    if (j.is_string()) out.Value = ParseInt(j.get<std::string>(), ok);
    if (!ok)
      throw BindError("json: cannot unmarshal " +
                      (j.is_string() ? j.dump() : std::string(j.type_name())) + " into field " +
                      std::string(key) + " of type int64 written as a string");
  }
  static bool FromText(std::string_view s, dto::system::QuotedInt& out) {
    return Codec<std::int64_t>::FromText(s, out.Value);
  }
  static bool IsEmpty(const dto::system::QuotedInt& v) { return v.Value == 0; }
};

}  // namespace kv::dal

namespace kv::dto::system {

// One role as the edit form reads it; the create and update bodies take its fields by JSON key.
// MenuCheckStrictly is a truth value here (column value 1); the row keeps the number or NULL.
struct RoleDetailResponse {
  std::int64_t RoleId = 0;
  std::string RoleName;
  std::int64_t RoleSort = 0;
  bool MenuCheckStrictly = false;  // column value 1
  std::string Status;
  std::string Remark;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&RoleDetailResponse::RoleId, "role_id", "roleId"},
                      dal::Field{&RoleDetailResponse::RoleName, "role_name", "roleName"},
                      dal::Field{&RoleDetailResponse::RoleSort, "role_sort", "roleSort"},
                      dal::Field{&RoleDetailResponse::MenuCheckStrictly, "menu_check_strictly",
                                 "menuCheckStrictly"},
                      dal::Field{&RoleDetailResponse::Status, "status", "status"},
                      dal::Field{&RoleDetailResponse::Remark, "remark", "remark"});
};

// A row of the role list, the roles of a user and the roles offered to a user: the detail's
// fields, the creation time and the offer's tick.
struct RoleListResponse : RoleDetailResponse {
  datetime::Datetime CreateTime;
  bool Flag = false;  // not a column: set where a user's roles are offered

  static constexpr auto kFields = std::tuple_cat(
      RoleDetailResponse::kFields,
      std::make_tuple(dal::Field{&RoleListResponse::CreateTime, "create_time", "createTime"},
                      dal::Field{&RoleListResponse::Flag, "", "flag"}));
};

// Filters of the role list and the role export.
struct RoleListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string RoleName;
  std::string Status;
  std::string Remark;
  std::string CreateTimeBegin;
  std::string CreateTimeEnd;
  bool IsTemplate = false;  // read, never used: the role export has no template

  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(RoleListRequest), dal::Field{&RoleListRequest::RoleName, "", "roleName"},
      dal::Field{&RoleListRequest::Status, "", "status"},
      dal::Field{&RoleListRequest::Remark, "", "remark"},
      dal::Field{&RoleListRequest::CreateTimeBegin, "", "createTimeBegin"},
      dal::Field{&RoleListRequest::CreateTimeEnd, "", "createTimeEnd"},
      dal::Field{&RoleListRequest::IsTemplate, "", "isTemplate"});
};

// The body of a role create: the detail's keys but the id, and the menu entries.
struct CreateRoleRequest : RoleDetailResponse {
  // Absent (a missing key or null) differs from [] on update: absent keeps the role's links.
  std::optional<std::vector<std::int64_t>> MenuIds;

  static constexpr auto kFields = std::tuple_cat(
      dal::JsonOnly(dal::Pick(RoleDetailResponse::kFields, &RoleDetailResponse::RoleName,
                              &RoleDetailResponse::RoleSort, &RoleDetailResponse::MenuCheckStrictly,
                              &RoleDetailResponse::Status, &RoleDetailResponse::Remark)),
      std::make_tuple(dal::Field{&CreateRoleRequest::MenuIds, "", "menuIds"}));
};

// The body of a role update and of a status change (which reads only roleId and status).
struct UpdateRoleRequest : CreateRoleRequest {
  static constexpr auto kFields = std::tuple_cat(
      dal::JsonOnly(dal::Pick(RoleDetailResponse::kFields, &RoleDetailResponse::RoleId)),
      CreateRoleRequest::kFields);
};

// The service's input for create, update and status change: the row itself.
using SaveRole = model::system::SysRole;

// One row of the role workbook.
struct RoleExportResponse {
  std::int64_t RoleId = 0;
  std::string RoleName;
  std::int64_t RoleSort = 0;
  std::string Status;
  std::string Remark;
  std::string CreateTime;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&RoleExportResponse::RoleId, "", "roleId", 0, "角色编号", 10},
      dal::Field{&RoleExportResponse::RoleName, "", "roleName", 0, "角色名称", 15},
      dal::Field{&RoleExportResponse::RoleSort, "", "roleSort", 0, "显示顺序", 12},
      dal::Field{&RoleExportResponse::Status, "", "status", 0, "角色状态", 14},
      dal::Field{&RoleExportResponse::Remark, "", "remark", 0, "备注信息", 32},
      dal::Field{&RoleExportResponse::CreateTime, "", "createTime", 0, "创建时间", 22});
};

// Paging and filters of a role's allocated and unallocated users.
struct RoleAuthUserAllocatedListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::int64_t RoleId = 0;
  std::string UserName;
  std::string Phonenumber;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&RoleAuthUserAllocatedListRequest::PageNum, "", "pageNum"},
      dal::Field{&RoleAuthUserAllocatedListRequest::PageSize, "", "pageSize"},
      dal::Field{&RoleAuthUserAllocatedListRequest::RoleId, "", "roleId"},
      dal::Field{&RoleAuthUserAllocatedListRequest::UserName, "", "userName"},
      dal::Field{&RoleAuthUserAllocatedListRequest::Phonenumber, "", "phonenumber"});
};

// Grant to, or withdraw from, several users: ids separated by ",".
struct RoleAuthUserSelectAllRequest {
  std::int64_t RoleId = 0;
  std::string UserIds;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&RoleAuthUserSelectAllRequest::RoleId, "", "roleId"},
                      dal::Field{&RoleAuthUserSelectAllRequest::UserIds, "", "userIds"});
};
using RoleAuthUserCancelAllRequest = RoleAuthUserSelectAllRequest;

// Withdraw from one user; the role id comes as a JSON string.
struct RoleAuthUserCancelRequest {
  QuotedInt RoleId;
  std::int64_t UserId = 0;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&RoleAuthUserCancelRequest::RoleId, "", "roleId"},
                      dal::Field{&RoleAuthUserCancelRequest::UserId, "", "userId"});
};

}  // namespace kv::dto::system
