// The classification tree beside the personnel list and the next personnel number.

#include <charconv>
#include <limits>

#include "app/model/baseset/dept.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/system/base_set_service.h"
#include "common/utils/strconv.h"

namespace kv::service::rsda {

namespace {

using dto::rsda::TreeNode;

// The dictionary branches: id, the baseinfo field whose column title labels the branch, the
// default label, and the dictionary's table and text column.
struct DictionaryBranch {
  std::int64_t id;
  const char* field;
  const char* label;
  const char* table;
  const char* column;
};
// Ids 2 to 10 fit between the department branch 1 and the fixed branches 11 and 12 of GetTree, and
// the leaf ids are derived from them. Table and column names are joined into SQL text, so they
// have to remain constants.
constexpr DictionaryBranch kDictionaryBranches[] = {
    {2, "position", "职务", "position_set", "position"},
    {3, "trade", "工种", "trade_set", "trade"},
    {4, "professional", "职称", "professional_set", "professional"},
    {5, "jobtitle", "岗位", "jobtitle_set", "jobtitle"},
    {6, "educational", "文化程度", "educational_set", "educational"},
    {7, "major", "所学专业", "major_set", "major"},
    {8, "political", "政治面貌", "political_set", "political"},
    {9, "marriage", "婚姻状况", "marriage_set", "marriage"},
    {10, "nation", "民族", "nation_set", "nation"},
};

TreeNode Node(std::int64_t id, std::string label, std::vector<TreeNode> children = {}) {
  TreeNode n;
  n.Id = id;
  n.Label = std::move(label);
  n.Children = std::move(children);
  return n;
}

// The column title of a baseinfo field, or the default label.
std::string Title(dal::Db& db, const char* field, const char* fallback) {
  auto t = dal::Pluck(db,
                      "SELECT f_name FROM fieldshow WHERE t_name = 'baseinfo' AND field_name = ? "
                      "ORDER BY id LIMIT 1",
                      dal::Args(field));
  // A title that is stored but empty falls back to the default label as well.
  if (!t.empty() && !t.front().empty()) return t.front();
  return fallback;
}

// Each call scans the whole list for the children of one parent, so siblings keep the order of the
// rows, and a department not connected to the starting parent does not appear.
std::vector<TreeNode> DepartmentsBelow(const std::vector<model::baseset::SysDepartment>& rows,
                                       std::int64_t parent, int depth) {
  std::vector<TreeNode> out;
  if (depth > 64) return out;  // a cycle in the stored parents ends here
  for (const auto& d : rows) {
    if (d.ParentId == parent) {
      out.push_back(Node(d.DeptId, d.DeptName, DepartmentsBelow(rows, d.DeptId, depth + 1)));
    }
  }
  return out;
}

}  // namespace

std::vector<TreeNode> BaseInfoService::GetTree() {
  std::vector<TreeNode> branches;
  std::vector<model::baseset::SysDepartment> depts;
  // Department 100 is the parent from which the walk starts. It is left out as a row, and its
  // children become the first level under branch 1.
  depts = dal::Find<model::baseset::SysDepartment>(
      DB, "WHERE dept_id <> 100 AND dept_name <> '部门列表' ORDER BY dept_id");
  branches.push_back(Node(1, Title(DB, "department", "部门"), DepartmentsBelow(depts, 100, 0)));
  for (const auto& b : kDictionaryBranches) {
    std::vector<std::string> values;
    values = dal::Pluck(DB, std::string("SELECT `") + b.column + "` FROM `" + b.table + "` ORDER BY id");
    std::vector<TreeNode> leaves;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Leaf ids come from the position in the dictionary, not from its own ids: the third value
      // of branch 5 has i = 2 and gets 502.
      leaves.push_back(Node(b.id * 100 + static_cast<std::int64_t>(i), values[i]));
    }
    branches.push_back(Node(b.id, Title(DB, b.field, b.label), std::move(leaves)));
  }
  // The fixed leaves follow the same scheme, 11 * 100 + 0 and 11 * 100 + 1.
  branches.push_back(Node(11, Title(DB, "hksfgk", "户口是否挂靠"), {Node(1100, "是"), Node(1101, "否")}));
  branches.push_back(Node(12, "性别", {Node(1200, "男"), Node(1201, "女")}));
  return {Node(0, "所有人员", std::move(branches))};
}

std::string BaseInfoService::GetBidAutoSet(const std::string& isadd) {
  bool isaddSet = false;
  std::int64_t length = 0;
  // Without a settings row the length stays 0, and no number is suggested even when the caller
  // asks for one.
  if (auto row = system::SystemSettingService(DB).FirstRow()) {
    isaddSet = row->Isadd;
    length = row->IdLength;
  }
  bool asked = isadd == "1" || isadd == "t" || isadd == "T" || isadd == "true" ||
               isadd == "TRUE" || isadd == "True";
  if (!(isaddSet || asked) || length <= 0) return "";
  std::vector<std::string> last;
  // The last number is that of the highest id, resigned records included, and not the largest
  // number in use.
  last = dal::Pluck(DB, "SELECT bid FROM baseinfo ORDER BY id DESC LIMIT 1");
  if (last.empty() || last.front().empty()) {
    // With a length of 4 the first number is 0001. The cap of 1048576 keeps the conversion to int
    // in range.
    return utils::Padl("1", static_cast<int>(std::min<std::int64_t>(length, 1 << 20)), '0');
  }
  const std::string& bid = last.front();
  std::int64_t n = 0;
  // A number with letters has no successor here. The test also stops a minus sign, which
  // from_chars would accept.
  if (bid.find_first_not_of("0123456789") != std::string::npos) return "";
  auto [end, ec] = std::from_chars(bid.data(), bid.data() + bid.size(), n);
  // Digits alone can still exceed 64 bits, and from_chars reports that through ec.
  if (ec != std::errc() || end != bid.data() + bid.size()) return "";
  // Adding 1 to the largest value would be signed overflow, which is undefined.
  if (n == std::numeric_limits<std::int64_t>::max()) return "";
  // Padded to the last number's width, never cut: after "99" comes "100".
  std::string next = std::to_string(n + 1);
  // After "0099" the sum gives "100", one character short, so a single zero is put in front:
  // "0100". The configured length plays no part here.
  if (next.size() < bid.size()) next.insert(0, bid.size() - next.size(), '0');
  return next;
}

}  // namespace kv::service::rsda
