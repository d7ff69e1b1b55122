#pragma once
// Request and reply records of the department routes and of the department tree.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "framework/dal/record.h"

namespace kv::dto::baseset {

struct DepartmentListRequest {
  std::string DeptName;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DepartmentListRequest::DeptName, "", "deptName"});
};

struct CreateDepartmentRequest {
  std::int64_t ParentId = 0;
  std::string DeptName;
  std::int64_t OrderNum = 0;
  std::string Leader;
  std::string Phone;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&CreateDepartmentRequest::ParentId, "", "parentId"},
                      dal::Field{&CreateDepartmentRequest::DeptName, "", "deptName"},
                      dal::Field{&CreateDepartmentRequest::OrderNum, "", "orderNum"},
                      dal::Field{&CreateDepartmentRequest::Leader, "", "leader"},
                      dal::Field{&CreateDepartmentRequest::Phone, "", "phone"});
};

// The update body; `ancestors` is accepted and ignored (the server computes it).
struct UpdateDepartmentRequest {
  std::int64_t DeptId = 0;
  std::int64_t ParentId = 0;
  std::string Ancestors;
  std::string DeptName;
  std::int64_t OrderNum = 0;
  std::string Leader;
  std::string Phone;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UpdateDepartmentRequest::DeptId, "", "deptId"},
                      dal::Field{&UpdateDepartmentRequest::ParentId, "", "parentId"},
                      dal::Field{&UpdateDepartmentRequest::Ancestors, "", "ancestors"},
                      dal::Field{&UpdateDepartmentRequest::DeptName, "", "deptName"},
                      dal::Field{&UpdateDepartmentRequest::OrderNum, "", "orderNum"},
                      dal::Field{&UpdateDepartmentRequest::Leader, "", "leader"},
                      dal::Field{&UpdateDepartmentRequest::Phone, "", "phone"});
};

// The values an update writes.
struct SaveDepartment {
  std::int64_t DeptId = 0;
  std::int64_t ParentId = 0;
  std::string Ancestors;
  std::string DeptName;
  std::int64_t OrderNum = 0;
  std::string Leader;
  std::string Phone;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&SaveDepartment::DeptId, "dept_id", "deptId"},
                      dal::Field{&SaveDepartment::ParentId, "parent_id", "parentId"},
                      dal::Field{&SaveDepartment::Ancestors, "ancestors", "ancestors"},
                      dal::Field{&SaveDepartment::DeptName, "dept_name", "deptName"},
                      dal::Field{&SaveDepartment::OrderNum, "order_num", "orderNum"},
                      dal::Field{&SaveDepartment::Leader, "leader", "leader"},
                      dal::Field{&SaveDepartment::Phone, "phone", "phone"});
};

// A list row: no leader, no phone.
struct DepartmentListResponse {
  std::int64_t DeptId = 0;
  std::int64_t ParentId = 0;
  std::string Ancestors;
  std::string DeptName;
  std::int64_t OrderNum = 0;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DepartmentListResponse::DeptId, "dept_id", "deptId"},
                      dal::Field{&DepartmentListResponse::ParentId, "parent_id", "parentId"},
                      dal::Field{&DepartmentListResponse::Ancestors, "ancestors", "ancestors"},
                      dal::Field{&DepartmentListResponse::DeptName, "dept_name", "deptName"},
                      dal::Field{&DepartmentListResponse::OrderNum, "order_num", "orderNum"});
};

struct DepartmentDetailResponse {
  std::int64_t DeptId = 0;
  std::int64_t ParentId = 0;
  std::string Ancestors;
  std::string DeptName;
  std::int64_t OrderNum = 0;
  std::string Leader;
  std::string Phone;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DepartmentDetailResponse::DeptId, "dept_id", "deptId"},
                      dal::Field{&DepartmentDetailResponse::ParentId, "parent_id", "parentId"},
                      dal::Field{&DepartmentDetailResponse::Ancestors, "ancestors", "ancestors"},
                      dal::Field{&DepartmentDetailResponse::DeptName, "dept_name", "deptName"},
                      dal::Field{&DepartmentDetailResponse::OrderNum, "order_num", "orderNum"},
                      dal::Field{&DepartmentDetailResponse::Leader, "leader", "leader"},
                      dal::Field{&DepartmentDetailResponse::Phone, "phone", "phone"});
};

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
