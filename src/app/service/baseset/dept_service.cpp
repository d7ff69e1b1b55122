/*
 * Keeps the department_set table together with two texts derived from it: the comma-separated
 * ancestors of a department and the slash-separated department path in baseinfo. Create, Update
 * and Remove run their checks through the plain reads and return a refusal text, then hand over to
 * CreateDept, UpdateDept or DeleteDept, which open the transaction and do not repeat those checks.
 * A move is refused while the department has children, so stored ancestors further down need no
 * rewriting. For the tree, GetDeptTree supplies flat rows and DeptListToTree nests them in memory.
 */
#include "app/service/baseset/dept_service.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "app/service/first_row.h"
#include "framework/dal/where.h"

namespace kv::service::baseset {

namespace {

using model::baseset::kTopDeptId;
using model::baseset::SysDepartment;

constexpr const char* kOrder = " ORDER BY order_num, dept_id";
constexpr const char* kSelectList =
    "SELECT dept_id, parent_id, ancestors, dept_name, order_num FROM department_set";
constexpr const char* kSelectDetail =
    "SELECT dept_id, parent_id, ancestors, dept_name, order_num, leader, phone FROM department_set";
constexpr const char* kSelectTree = "SELECT dept_id, parent_id, dept_name FROM department_set";
constexpr const char* kLockDept =
    "SELECT dept_id, parent_id, ancestors, dept_name, order_num, leader, phone "
    "FROM department_set WHERE dept_id = ? LIMIT 1 FOR UPDATE";
constexpr const char* kCountChildren = "SELECT COUNT(*) FROM department_set WHERE parent_id = ?";
constexpr const char* kDeleteDept = "DELETE FROM department_set WHERE dept_id = ?";
constexpr const char* kDeleteAllButTop = "DELETE FROM department_set WHERE dept_id <> ?";
// Narrows the personnel rows to those that may hold the name; the segments are compared exactly
// afterwards.
constexpr const char* kPathsHolding =
    "SELECT id, department FROM baseinfo WHERE department LIKE ? FOR UPDATE";
constexpr const char* kSetPath = "UPDATE baseinfo SET department = ? WHERE id = ?";

// Compares whole items, not substrings: in "0,100,101" the item "10" is not found, while "100" is.
// An empty list counts as one empty item.
bool HoldsItem(const std::string& list, const std::string& item) {
  std::size_t start = 0;
  while (true) {
    std::size_t comma = list.find(',', start);
    std::string_view piece(list.data() + start,
                           (comma == std::string::npos ? list.size() : comma) - start);
    if (piece == item) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

}  // namespace

// Walks the path segment by segment and copies the separators back between them, so empty segments
// survive. With from "A" and to "C", "A/B/AB" becomes "C/B/AB"; an empty path is one empty segment
// and would match an empty from.
std::string ReplacePathSegment(const std::string& path, const std::string& from,
                               const std::string& to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t sep = path.find(model::baseset::kDeptPathSeparator, start);
    std::size_t end = sep == std::string::npos ? path.size() : sep;
    std::string_view seg(path.data() + start, end - start);
    out.append(seg == from ? std::string_view(to) : seg);
    if (sep == std::string::npos) return out;
    out.append(model::baseset::kDeptPathSeparator);
    start = sep + model::baseset::kDeptPathSeparator.size();
  }
}

std::vector<DepartmentListResponse> DepartmentService::GetDeptList(const std::string& deptName) {
  dal::Where w;
  w.Text("dept_name", deptName, true);
  return dal::ReadAll<DepartmentListResponse>(
      DB.Query(std::string(kSelectList) + " " + w.Sql() + kOrder, w.Params()));
}

// Filters the full list in memory by the stored ancestors: excluding 101 drops 101 itself and a
// row with "0,100,101", but keeps a sibling with "0,100".
std::vector<DepartmentListResponse> DepartmentService::GetDeptListExclude(std::int64_t deptId) {
  const std::string id = std::to_string(deptId);
  std::vector<DepartmentListResponse> kept;
  for (auto& row : GetDeptList("")) {
    if (row.DeptId == deptId || HoldsItem(row.Ancestors, id)) continue;
    kept.push_back(std::move(row));
  }
  return kept;
}

DepartmentDetailResponse DepartmentService::GetDeptByDeptNameAndParentId(
    const std::string& deptName, std::int64_t parentId) {
  return FirstRowOrEmpty<DepartmentDetailResponse>(
      DB,
      std::string(kSelectDetail) +
          " WHERE dept_name = ? AND parent_id = ? ORDER BY dept_id LIMIT 1",
      dal::Args(deptName, parentId));
}

DepartmentDetailResponse DepartmentService::GetDeptByDeptId(std::int64_t deptId) {
  return FirstRowOrEmpty<DepartmentDetailResponse>(
      DB, std::string(kSelectDetail) + " WHERE dept_id = ? LIMIT 1", dal::Args(deptId));
}

bool DepartmentService::DeptHasChildren(std::int64_t deptId) {
  return dal::QueryInt(DB, kCountChildren, dal::Args(deptId)) > 0;
}

std::vector<DepartmentTreeResponse> DepartmentService::GetDeptTree() {
  return dal::ReadAll<DepartmentTreeResponse>(DB.Query(std::string(kSelectTree) + kOrder));
}

// Groups the rows by parent in one pass, which keeps their order, then recurses from parentId.
std::vector<DepartmentTreeResponse> DepartmentService::DeptListToTree(
    const std::vector<DepartmentTreeResponse>& rows, std::int64_t parentId) {
  std::unordered_map<std::int64_t, std::vector<const DepartmentTreeResponse*>> byParent;
  for (const auto& r : rows) byParent[r.ParentId].push_back(&r);
  // Ids on the way down from the root: a row that would lead back into its own chain (bad data)
  // is not expanded a second time.
  std::unordered_set<std::int64_t> onPath;
  std::function<std::vector<DepartmentTreeResponse>(std::int64_t)> build =
      [&](std::int64_t parent) {
        std::vector<DepartmentTreeResponse> out;
        auto it = byParent.find(parent);
        if (it == byParent.end()) return out;
        for (const auto* r : it->second) {
          // Example: with row 7 under 5 and row 5 under 7, a build from 5 takes 7, then finds 5
          // already on the path and skips it, so 7 ends up without children.
          if (!onPath.insert(r->Id).second) continue;
          DepartmentTreeResponse node;
          node.Id = r->Id;
          node.Label = r->Label;
          node.ParentId = r->ParentId;
          node.Children = build(r->Id);
          // Taken off again once its subtree is done, since only the current chain may block an
          // id, not a finished branch.
          onPath.erase(r->Id);
          out.push_back(std::move(node));
        }
        return out;
      };
  onPath.insert(parentId);
  return build(parentId);
}

// A parent 101 with ancestors "0,100" gives "0,100,101". DeptId 0 means no row was found.
std::optional<std::string> DepartmentService::ChildAncestors(std::int64_t parentId) {
  DepartmentDetailResponse parent = GetDeptByDeptId(parentId);
  if (parent.DeptId == 0) return std::nullopt;
  return parent.Ancestors + "," + std::to_string(parent.DeptId);
}

std::string DepartmentService::Create(const CreateDepartmentRequest& req) {
  const std::string failed = "新增部门 " + req.DeptName + " 失败，";
  // Personnel paths join names with this separator, so a name containing it would be read as two
  // segments and a later rename could not find it.
  if (req.DeptName.find(model::baseset::kDeptPathSeparator) != std::string::npos) {
    return failed + "部门名称不能包含“/”！";
  }
  if (GetDeptByDeptNameAndParentId(req.DeptName, req.ParentId).DeptId != 0) {
    return failed + "该部门名称已存在！";
  }
  // ParentId 0 counts as no department and is refused here, so another top-level department cannot
  // be created through this method.
  auto ancestors = ChildAncestors(req.ParentId);
  if (!ancestors) return failed + "上级部门不存在！";
  SysDepartment dept = req;
  dept.DeptId = 0;  // the database assigns it
  dept.Ancestors = *ancestors;
  CreateDept(dept);
  return "";
}

std::string DepartmentService::Update(const UpdateDepartmentRequest& req, std::string* oldName) {
  const std::string failed = "修改部门 " + req.DeptName + " 失败，";
  if (req.DeptName.find(model::baseset::kDeptPathSeparator) != std::string::npos) {
    return failed + "部门名称不能包含“/”！";
  }
  DepartmentDetailResponse same = GetDeptByDeptNameAndParentId(req.DeptName, req.ParentId);
  if (same.DeptId != 0 && same.DeptId != req.DeptId) return failed + "该部门名称已存在！";

  // An unknown id gives an empty record; unless a check below refuses first, UpdateDept then
  // throws when it finds no row to lock.
  DepartmentDetailResponse current = GetDeptByDeptId(req.DeptId);
  bool moves = current.ParentId != req.ParentId;
  // The children's ancestors contain this department's own chain and are not rewritten, so moving
  // it would leave them naming the old parents.
  if (moves && DeptHasChildren(req.DeptId)) return "存在子级部门，无法直接修改其所属部门！";

  SaveDepartment save = req;
  auto ancestors = ChildAncestors(req.ParentId);
  if (moves) {
    if (req.ParentId == req.DeptId) return failed + "上级部门不能是它自己！";
    if (!ancestors) return failed + "上级部门不存在！";
    if (HoldsItem(*ancestors, std::to_string(req.DeptId))) {
      return failed + "上级部门不能是它的下级部门！";
    }
  }
  // A parent that is not a department (the top department's 0) keeps the stored ancestors, so
  // editing the top department never changes what its children inherit.
  save.Ancestors = ancestors ? *ancestors : current.Ancestors;

  *oldName = current.DeptName;
  UpdateDept(save);
  return "";
}

std::string DepartmentService::Remove(std::int64_t deptId, std::string* name) {
  if (deptId == kTopDeptId) return "顶级部门不允许删除！";
  if (DeptHasChildren(deptId)) return "准备删除的部门还存在下级部门，暂时不允许删除！";
  *name = GetDeptByDeptId(deptId).DeptName;
  DeleteDept(deptId);
  return "";
}

std::int64_t DepartmentService::CreateDept(const SysDepartment& dept) {
  dal::Tx tx = DB.Begin();
  std::int64_t id = dal::Insert(tx, dept);
  tx.Commit();
  return id;
}

// Rereads the old name under a row lock instead of taking it from the caller, because the paths
// must be changed from the name that is stored at this moment.
void DepartmentService::UpdateDept(const SaveDepartment& dept) {
  dal::Tx tx = DB.Begin();
  auto stored = dal::ReadAll<SysDepartment>(tx.Query(kLockDept, dal::Args(dept.DeptId)));
  if (stored.empty()) throw dal::DbError(0, "record not found");
  const std::string oldName = stored.front().DeptName;

  dal::Update(tx, dept, {"parent_id", "ancestors", "dept_name", "order_num", "leader", "phone"});

  // The top department's name is never part of a path; an empty old name would match the
  // personnel records that have no department at all.
  if (oldName != dept.DeptName && !oldName.empty() && dept.DeptId != kTopDeptId) {
    // LIKE finds a superset: for "sales" it also brings a path holding "presales".
    // ReplacePathSegment leaves that text unchanged, and the comparison below then skips the
    // write.
    dal::ResultSet rs = tx.Query(kPathsHolding, dal::Args(dal::LikeContains(oldName)));
    for (const auto& r : rs.rows) {
      if (!r[0] || !r[1]) continue;
      std::string renamed = ReplacePathSegment(*r[1], oldName, dept.DeptName);
      if (renamed != *r[1]) tx.Exec(kSetPath, dal::Args(renamed, *r[0]));
    }
  }
  // The new name and the rewritten paths are committed together, so neither is stored without the
  // other.
  tx.Commit();
}

void DepartmentService::DeleteDept(std::int64_t deptId) {
  dal::Tx tx = DB.Begin();
  tx.Exec(kDeleteDept, dal::Args(deptId));
  tx.Commit();
}

void DepartmentService::CleanAllDepartment() {
  dal::Tx tx = DB.Begin();
  // Runs without the child check of Remove, and leaves the personnel paths as they are.
  tx.Exec(kDeleteAllButTop, dal::Args(kTopDeptId));
  tx.Commit();
}

}  // namespace kv::service::baseset
