#pragma once
// The department tree: reads, the nesting of tree rows, and the changes with their checks.
// Renaming a department carries the new name into the personnel records' department paths.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/baseset/dept.h"
#include "app/model/baseset/dept.h"
#include "framework/dal/db.h"

namespace kv::service::baseset {

using dto::baseset::CreateDepartmentRequest;
using dto::baseset::DepartmentDetailResponse;
using dto::baseset::DepartmentListResponse;
using dto::baseset::DepartmentTreeResponse;
using dto::baseset::SaveDepartment;
using dto::baseset::UpdateDepartmentRequest;

class DepartmentService {
 public:
  explicit DepartmentService(dal::Db& db) : DB(db) {}

  // A failed read throws dal::DbError.

  // Every department, by order_num then dept_id; a non-empty filter keeps the names holding it.
  std::vector<DepartmentListResponse> GetDeptList(const std::string& deptName);
  // The list without the department and its descendants: the possible new parents of it.
  std::vector<DepartmentListResponse> GetDeptListExclude(std::int64_t deptId);
  DepartmentDetailResponse GetDeptByDeptNameAndParentId(const std::string& deptName,
                                                        std::int64_t parentId);
  DepartmentDetailResponse GetDeptByDeptId(std::int64_t deptId);
  bool DeptHasChildren(std::int64_t deptId);
  // Every department as a flat tree row, by order_num then dept_id.
  std::vector<DepartmentTreeResponse> GetDeptTree();
  // The rows below `parentId`, in their given order, each with its children filled; a leaf
  // gets an empty list, and rows whose chain of parents never reaches `parentId` are left out.
  static std::vector<DepartmentTreeResponse> DeptListToTree(
      const std::vector<DepartmentTreeResponse>& rows, std::int64_t parentId);

  // The handlers' operations: each returns the refusal text ("" on success) and lets a
  // dal::DbError of its transaction through.
  std::string Create(const CreateDepartmentRequest& req);
  // `oldName` receives the stored name before the change, for the log.
  std::string Update(const UpdateDepartmentRequest& req, std::string* oldName);
  // `name` receives the removed department's name ("" when it did not exist).
  std::string Remove(std::int64_t deptId, std::string* name);

  // The transactions.
  std::int64_t CreateDept(const model::baseset::SysDepartment& dept);
  void UpdateDept(const SaveDepartment& dept);
  void DeleteDept(std::int64_t deptId);
  // Deletes every department but the top one.
  void CleanAllDepartment();

  dal::Db& DB;

 private:
  // The ancestors of a child of `parentId`, or nothing when no such department exists.
  std::optional<std::string> ChildAncestors(std::int64_t parentId);
};

inline DepartmentService NewDepartmentService() { return DepartmentService(dal::DB()); }

// `path` with every "/"-separated segment equal to `from` replaced by `to`; segments that only
// contain `from` stay as they are.
std::string ReplacePathSegment(const std::string& path, const std::string& from,
                               const std::string& to);

}  // namespace kv::service::baseset
