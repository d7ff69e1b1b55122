#pragma once
// The department tree. A personnel record stores its department as the path of names from a
// department directly below the top down to its own, joined by "/", never as an id.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::model::baseset {

// The top department: seed data, parent 0, never part of a personnel path, never cleared.
inline constexpr std::int64_t kTopDeptId = 100;
// Joins the names of a personnel record's department path; no department name may hold it.
inline constexpr std::string_view kDeptPathSeparator = "/";

struct SysDepartment {
  std::int64_t DeptId = 0;
  std::int64_t ParentId = 0;
  std::string Ancestors;  // the ids above, from the top, joined by "," ("0,100" below the top)
  std::string DeptName;
  std::int64_t OrderNum = 0;
  std::string Leader;
  std::string Phone;

  static constexpr std::string_view kTable = "department_set";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SysDepartment::DeptId, "dept_id", "deptId", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysDepartment::ParentId, "parent_id", "parentId"},
      dal::Field{&SysDepartment::Ancestors, "ancestors", "ancestors"},
      dal::Field{&SysDepartment::DeptName, "dept_name", "deptName"},
      dal::Field{&SysDepartment::OrderNum, "order_num", "orderNum"},
      dal::Field{&SysDepartment::Leader, "leader", "leader"},
      dal::Field{&SysDepartment::Phone, "phone", "phone"});
};

}  // namespace kv::model::baseset
