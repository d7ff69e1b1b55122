// How the handlers answer a request that does not bind: where each one reads its request record
// from (the JSON body, the query and form fields, or whichever the content type says) and the
// error reply it gives, before anything is read or changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/api_support.h"

namespace {

using nlohmann::json;

constexpr const char* kJson = "application/json";
constexpr const char* kForm = "application/x-www-form-urlencoded";
// The answer to a body that is not empty but is no JSON, "{" and "deptName=a" alike; an empty body
// gets "EOF" instead.
constexpr const char* kBadJson = "invalid character in JSON body";

// Builds the text for the value x, which the cases put into each number field they test:
// BadNumber("pageNum") gives strconv: parsing "x" for field pageNum: invalid syntax. A case with
// another value needs its own text.
std::string BadNumber(const std::string& field) {
  return "strconv: parsing \"x\" for field " + field + ": invalid syntax";
}

class Binding : public kvtest::ServerTest {};

// Sends one request per case as the super administrator, who passes the permission guards, so that
// the reply checked is the binder's and not a refusal. Reading from another source would show in
// the text: selectAll gets ?roleId=x together with the body "{" and must complain about roleId,
// not about JSON.
TEST_F(Binding, EveryHandlerAnswersTheBindersTextFromItsOwnSource) {
  const std::string admin = kvtest::SessionFor(1, "admin");
  // The log is not emptied here, so the count before the first request is compared with the count
  // after the last.
  const std::int64_t logged = kvtest::Count("SELECT COUNT(*) FROM sys_oper_log");
  // The content type is sent even with an empty body. The code is the field of the JSON reply, not
  // the HTTP status, and the message is compared whole, so it is a string that can hold a built
  // text.
  struct Case {
    const char* method;
    std::string path, body;
    const char* type;
    int code;
    std::string msg;
  };
  // GET requests carry the JSON type too, and user/list?pageNum=x is still answered from its
  // query. Where the content type decides, user/export appears twice: as a form with pageNum=x it
  // must name the field, as JSON with "{" it must give the JSON error. Login answers 400 where the
  // others answer 500, and setting/save puts its own prefix before the text.
  const Case cases[] = {
      // JSON bodies: a form body is no JSON either.
      {"POST", "/api/baseset/department", "{", kJson, 500, kBadJson},
      {"PUT", "/api/baseset/department", "deptName=a", kForm, 500, kBadJson},
      {"POST", "/api/baseset/nation/addNation", "", kJson, 500, "EOF"},
      {"PUT", "/api/baseset/nation", "nation=a", kForm, 500, kBadJson},
      {"PUT", "/api/system/custom", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/custom/resotreCustomField", "id=1", kForm, 500, kBadJson},
      {"PUT", "/api/system/custom/updateFieldIndex", "{", kJson, 500, kBadJson},
      {"POST", "/api/system/menu", "menuName=a", kForm, 500, kBadJson},
      {"PUT", "/api/system/menu", "{", kJson, 500, kBadJson},
      {"POST", "/api/system/role", "roleName=a", kForm, 500, kBadJson},
      {"PUT", "/api/system/role", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/role/changeStatus", "roleId=2", kForm, 500, kBadJson},
      {"PUT", "/api/system/role/authUser/cancel", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/user/resetPwdBatchByIds", "ids=2", kForm, 500, kBadJson},
      {"PUT", "/api/system/user/deleteUserAvatar", "userId=2", kForm, 500, kBadJson},
      {"POST", "/api/system/setting/save", "{", kJson, 500, std::string("参数错误：") + kBadJson},
      {"POST", "/api/login", "{", kJson, 400, kBadJson},
      // Query and form fields, whatever the content type says.
      {"GET", "/api/system/role/list?pageNum=x", "", kJson, 500, BadNumber("pageNum")},
      {"GET", "/api/baseset/nation/list?pageSize=x", "", kJson, 500, BadNumber("pageSize")},
      {"GET", "/api/system/role/authUser/allocatedList?pageNum=x", "", kJson, 500,
       BadNumber("pageNum")},
      {"PUT", "/api/system/role/authUser/selectAll?roleId=x", "{", kJson, 500, BadNumber("roleId")},
      {"PUT", "/api/system/role/authUser/cancelAll?roleId=x", "{", kJson, 500, BadNumber("roleId")},
      // By the content type: a JSON body when it says so, else the query and form fields.
      {"GET", "/api/system/user/list?pageNum=x", "", kJson, 500, BadNumber("pageNum")},
      {"POST", "/api/system/user/export", "pageNum=x", kForm, 500, BadNumber("pageNum")},
      {"POST", "/api/system/user/export", "{", kJson, 500, kBadJson},
      {"POST", "/api/system/role/export", "pageNum=x", kForm, 500, BadNumber("pageNum")},
      {"POST", "/api/baseset/nation/export", "{", kJson, 500, kBadJson},
      {"POST", "/api/system/user", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/user", "userId=x", kForm, 500, BadNumber("userId")},
      {"PUT", "/api/system/user/resetPwd", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/user/editUserPwdById", "userId=x", kForm, 500, BadNumber("userId")},
      {"PUT", "/api/system/user/changeStatus", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/user/authRole", "userId=x", kForm, 500, BadNumber("userId")},
      {"PUT", "/api/system/user/profile", "{", kJson, 500, kBadJson},
      {"PUT", "/api/system/user/profile/updatePwd", "", kJson, 500, "EOF"},
  };
  for (const auto& c : cases) {
    auto client = app_->Client();
    json r = kvtest::Json(
        kvtest::Send(client, c.method, c.path, kvtest::AuthHeaders(admin), c.body, c.type));
    // Names the failing case, since the checks below let the loop go on.
    const std::string what = std::string(c.method) + " " + c.path + " " + c.body;
    EXPECT_EQ(r["code"], c.code) << what << " " << r.dump();
    EXPECT_EQ(r["msg"], c.msg) << what << " " << r.dump();
  }
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), logged)
      << "a request that does not bind changes nothing";
}

}  // namespace
