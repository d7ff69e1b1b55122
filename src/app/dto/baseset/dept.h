#pragma once
// Request and reply records of the department routes and of the department tree.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/baseset/dept.h"
#include "framework/dal/record.h"

namespace kv::dto::baseset {

struct DepartmentListRequest {
  std::string DeptName;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DepartmentListRequest::DeptName, "", "deptName"});
};

// The create body: the fields of a department but its id and ancestors, by JSON key.
struct CreateDepartmentRequest : model::baseset::SysDepartment {
  static constexpr auto kFields = dal::JsonOnly(
      dal::Pick(SysDepartment::kFields, &SysDepartment::ParentId, &SysDepartment::DeptName,
                &SysDepartment::OrderNum, &SysDepartment::Leader, &SysDepartment::Phone));
};

// The update body; `ancestors` is accepted and ignored (the server computes it).
struct UpdateDepartmentRequest : model::baseset::SysDepartment {
  static constexpr auto kFields = dal::JsonOnly(SysDepartment::kFields);
};

// The values an update writes.
using SaveDepartment = model::baseset::SysDepartment;

// A list row: no leader, no phone.
struct DepartmentListResponse : model::baseset::SysDepartment {
  static constexpr auto kFields =
      dal::Pick(SysDepartment::kFields, &SysDepartment::DeptId, &SysDepartment::ParentId,
                &SysDepartment::Ancestors, &SysDepartment::DeptName, &SysDepartment::OrderNum);
};

// One department with every field.
using DepartmentDetailResponse = model::baseset::SysDepartment;

// A tree node. The parent id serves for nesting and is never sent; a leaf has `children` [].
struct DepartmentTreeResponse {
  std::int64_t Id = 0;
  std::string Label;
  std::vector<DepartmentTreeResponse> Children;
  std::int64_t ParentId = 0;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DepartmentTreeResponse::Id, "dept_id", "id"},
                      dal::Field{&DepartmentTreeResponse::Label, "dept_name", "label"},
                      dal::Field{&DepartmentTreeResponse::Children, "", "children"},
                      dal::Field{&DepartmentTreeResponse::ParentId, "parent_id", ""});
};

}  // namespace kv::dto::baseset
