// The user workbook: export, the import template, and the all-or-nothing import.

#include <filesystem>
#include <set>

#include "common/password/password.h"
#include "config/config.h"
#include "support.h"

namespace usertest {
namespace {

namespace fs = std::filesystem;

// Serves both as the type of the uploaded part and as the expected start of the export's
// Content-Type.
const char* kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Sends the bytes in the form field "file" as the administrator unless another token is given. It
// is a free function, so it reaches the fixture through its static members.
json Import(const std::string& bytes, const std::string& token = UsersTest::Admin()) {
  return UsersTest::UploadFile("/system/user/importData", "file", "users.xlsx", kXlsx, bytes,
                               token);
}

// Rows are counted from 1, with the header as row 1. A missing row gives an empty vector, so a
// comparison fails cleanly, but callers that index the result need the row to exist.
std::vector<std::string> RowOf(const kv::excel::Sheet& s, int n) {
  const auto* r = s.Row(n);
  return r ? r->cells : std::vector<std::string>{};
}

// Lists what the import left in its working folder. The tests expect an empty list after success
// and after refusal alike. The iterator throws when the folder "temp" does not exist.
std::vector<std::string> TempFiles() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("temp")) out.push_back(e.path().string());
  return out;
}

// Exports three users, removes two of them and imports the same bytes again. The steps build on
// each other: the first import must fail on admin, and the rename then frees that name for the
// second.
TEST_F(UsersTest, ExportThenImportRoundTrip) {
  // Gives the clerk a value in each exported column, with codes that need translating: sex '1' is
  // written as 女 and status '1' as 停用.
  Sql("UPDATE sys_user SET sex = '1', phonenumber = '13900000002', email = 'c@x.cn', remark = "
      "'备注', status = '1',"
      " login_ip = '10.0.0.2', login_date = '2024-03-05 08:09:10', create_time = '2024-01-02 "
      "03:04:05' WHERE user_id = 2");
  AddUser("never", "从未登录", "create_time", "'2024-02-01 00:00:00'");

  auto res = PostForm("/system/user/export", {{"selections", "all"}});
  ASSERT_TRUE(res);
  // Compared as a prefix, so parameters behind the type do no harm. On failure the body is
  // printed, which would hold the error text.
  ASSERT_EQ(res->get_header_value("Content-Type").rfind(kXlsx, 0), 0u) << res->body;
  EXPECT_NE(res->get_header_value("Content-Disposition").find("user_"), std::string::npos);
  kv::excel::Sheet sheet = ReadSheet(res->body);
  EXPECT_EQ(RowOf(sheet, 1), (std::vector<std::string>{"用户账号", "用户昵称", "性别", "手机号码",
                                                       "用户邮箱", "账号状态", "备注", "最后登录IP",
                                                       "最后登录时间", "创建时间"}));
  // Row 1 is the header, row 2 the administrator and row 3 the clerk; the user added above follows
  // in row 4.
  EXPECT_EQ(RowOf(sheet, 3), (std::vector<std::string>{
                                 "clerk", "Clerk", "女", "13900000002", "c@x.cn", "停用", "备注",
                                 "10.0.0.2", "2024-03-05 08:09:10", "2024-01-02 03:04:05"}));
  std::vector<std::string> never = RowOf(sheet, 4);
  // Padding to ten cells keeps the index reads below within bounds when the row is short or
  // missing, so the checks fail instead of reading past the end.
  never.resize(10);
  EXPECT_EQ(never[0], "never");
  // A user who never signed in has empty cells for login address and time, not a placeholder date.
  EXPECT_EQ(never[7], "");
  EXPECT_EQ(never[8], "");
  EXPECT_EQ(never[9], "2024-02-01 00:00:00");

  // The exported users come back from their own workbook.
  Sql("DELETE FROM sys_user WHERE user_id > 1; DELETE FROM sys_user_role WHERE user_id > 1");
  std::string bytes = res->body;
  // Row 2 is user 1, which still exists: drop it by re-importing without it.
  json refused = Import(bytes);
  // The leading 1 numbers the error, while "第 2 行" is the row in the sheet with the header
  // counted. One clash refuses the whole file, so the clerk is not restored yet.
  EXPECT_EQ(refused["msg"], "导入失败，共 1 条数据错误：<br/>1、第 2 行的用户账号 admin 已存在！");
  // With user 1 renamed, the account admin in the file is free, and admin, clerk and never are all
  // imported: three rows.
  Sql("UPDATE sys_user SET user_name = 'root' WHERE user_id = 1");
  json r = Import(bytes);
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "导入成功，共 3 条数据");
  // The file says 停用 for the clerk, yet the imported status is 0, so the status column is not
  // taken over. The creator is admin although that row is now called root, so the name does not
  // come from the current row.
  EXPECT_EQ(Text("SELECT CONCAT(nick_name, '|', sex, '|', phonenumber, '|', email, '|', remark, "
                 "'|', status, '|', create_by)"
                 " FROM sys_user WHERE user_name = 'clerk'"),
            "Clerk|1|13900000002|c@x.cn|备注|0|admin");
  // Imported accounts start without role links.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id > 1"), 0);
  // Every imported account has the configured initial password, hashed once for the import.
  auto hashes = Column("SELECT password FROM sys_user WHERE user_id > 1");
  ASSERT_EQ(hashes.size(), 3u);
  // Three equal hashes collapse to one element of the set, which shows that one hash was reused
  // for all rows.
  EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()).size(), 1u);
  EXPECT_TRUE(kv::password::Verify(hashes[0], kv::config::Data.user.importPassword));
  EXPECT_EQ(OperLog().back(), "批量导入用户资料[共3条数据]|5");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UsersTest, ExportSelectionsChooseRows) {
  // Adds 23 users to the two of the fixture, which gives 25 rows for the page sums below.
  for (int i = 3; i <= 25; ++i) AddUser("e" + std::to_string(i), "n");
  auto rowsOf = [&](const httplib::Params& form) {
    // One is subtracted for the header row, so the result counts users.
    auto res = PostForm("/system/user/export", form);
    return ReadSheet(res->body).rows.size() - 1;
  };
  EXPECT_EQ(rowsOf({{"pageNum", "2"}, {"pageSize", "10"}}), 10u);
  // Page 3 of size 10 starts at the 21st user, which leaves 5 of the 25.
  EXPECT_EQ(rowsOf({{"pageNum", "3"}, {"pageSize", "10"}}), 5u);
  EXPECT_EQ(rowsOf({{"selections", "all"}}), 25u);
  EXPECT_EQ(rowsOf({{"selections", "1,2"}}), 2u);
  auto page2 =
      ReadSheet(PostForm("/system/user/export", {{"pageNum", "2"}, {"pageSize", "10"}})->body);
  // Page 2 begins with the 11th user. The names start at e3 for the third user, so the 11th is
  // e11, in sheet row 2 below the header.
  EXPECT_EQ(RowOf(page2, 2)[0], "e11");
}

// The template holds no account data, so it needs a session but no export permission. All other
// exports stay behind the permission.
TEST_F(UsersTest, TemplateIsOpenToEverySignedInUser) {
  auto res = PostForm("/system/user/export", {{"isTemplate", "true"}}, Clerk());
  ASSERT_TRUE(res);
  kv::excel::Sheet sheet = ReadSheet(res->body);
  EXPECT_EQ(RowOf(sheet, 1), (std::vector<std::string>{"用户账号", "用户昵称", "性别", "手机号码",
                                                       "用户邮箱", "备注"}));
  // The header is followed by two sample rows.
  EXPECT_EQ(sheet.LastRowNumber(), 3);
  EXPECT_EQ(RowOf(sheet, 2)[2], "男");
  // The titles marked red are the two columns that the import insists on.
  EXPECT_EQ(RedTitles(res->body), json({"用户账号", "用户昵称"}));

  // Without the template flag the clerk needs the export permission, however the flag is sent.
  EXPECT_EQ(
      kvtest::Json(PostForm("/system/user/export", {{"isTemplate", "false"}}, Clerk()))["msg"],
      "权限不足");
  EXPECT_EQ(kvtest::Json(PostForm("/system/user/export", {}, Clerk()))["msg"], "权限不足");
  // The same flag sent as JSON must not get round the check, so a false value is refused in this
  // form too.
  EXPECT_EQ(SendRaw("POST", "/system/user/export", R"({"isTemplate": false, "selections": "all"})",
                    "application/json", Clerk())["msg"],
            "权限不足");
  Grant("system:user:export");
  auto allowed = PostForm("/system/user/export", {{"selections", "all"}}, Clerk());
  EXPECT_EQ(ReadSheet(allowed->body).rows.size(), 3u);  // header, admin, clerk
  // Importing needs its own permission.
  EXPECT_EQ(Import(res->body, Clerk())["msg"], "权限不足");
}

// All faulty rows are reported in one answer. Rows 2 and 7 have no fault of their own and are
// still not stored.
TEST_F(UsersTest, ImportNumbersEveryFaultyRowAndStoresNothing) {
  AddUser("taken", "T");
  std::vector<std::vector<json>> rows = {
      {"用户账号", "用户昵称", "性别"},
      {"dup", "D1", "男"},     // 2
      {"", "no account", ""},  // 3
      {"x", "", ""},           // 4
      {"taken", "T2", ""},     // 5
      {"dup", "D2", "女"},     // 6
      {"ok", "fine", "f"},     // 7
  };
  json r = Import(Workbook(rows));
  EXPECT_EQ(r["code"], 500);
  // The errors are numbered 1 to 4 while the rows run from 3 to 6. Row 6 repeats the account of
  // row 2, and the message names that earlier row.
  EXPECT_EQ(r["msg"],
            "导入失败，共 4 条数据错误：<br/>1、第 3 行的用户账号为空！<br/>2、第 4 "
            "行的用户昵称为空！<br/>"
            "3、第 5 行的用户账号 taken 已存在！<br/>4、第 6 行的用户账号 dup 与第 2 行重复！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name IN ('dup', 'ok')"), 0);
  EXPECT_TRUE(OperLog().empty());
  EXPECT_TRUE(TempFiles().empty());

  // A refused row is not remembered: a later row with its account is no repeat.
  json later = Import(Workbook({{"用户账号", "用户昵称"}, {"same", ""}, {"same", "S"}}));
  // Row 2 fails for its empty nickname, so its account "same" is not recorded and row 3 passes.
  // The count is 1 and not 2.
  EXPECT_EQ(later["msg"], "导入失败，共 1 条数据错误：<br/>1、第 2 行的用户昵称为空！");
  // Values from the file are escaped in the message, which the front end shows as HTML.
  AddUser("<b>", "B");
  // The account has to exist already, because the "already exists" message is the one that repeats
  // the name from the file.
  json escaped = Import(Workbook({{"用户账号", "用户昵称"}, {"<b>", "x"}}));
  EXPECT_EQ(escaped["msg"],
            "导入失败，共 1 条数据错误：<br/>1、第 2 行的用户账号 &lt;b&gt; 已存在！");
}

// Columns are found by title, in any order, with blanks around the title ignored and an untitled
// column skipped.
TEST_F(UsersTest, ImportReadsHeadersAndSexWords) {
  std::vector<std::vector<json>> rows = {
      {" 性别 ", nullptr, "  用户昵称", "用户账号 "},
      {"F", nullptr, "N1", "s1"},
      {" 女性 ", nullptr, "N2", "s2"},
      {"MALE", nullptr, "N3", "s3"},
      {"男", nullptr, "N4", "s4"},
      {"unknown", nullptr, "N5", "s5"},
      {"", nullptr, "N6", " s6 "},
      {"   ", nullptr, " ", "  "},  // blank row: skipped without a message
  };
  json r = Import(Workbook(rows));
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "导入成功，共 6 条数据");
  // Each expected text is the account followed by the sex code: s1 with F gives s11, and s3 with
  // MALE gives s30. Unknown and empty words become 0. The account " s6 " is stored without its
  // blanks.
  EXPECT_EQ(
      Column("SELECT CONCAT(user_name, sex) FROM sys_user WHERE user_id > 2 ORDER BY user_id"),
      (std::vector<std::string>{"s11", "s21", "s30", "s40", "s50", "s60"}));
}

TEST_F(UsersTest, ImportRefusesBadWorkbooks) {
  // The cases go from an empty sheet to one with nothing but blank rows. In the fifth a line of
  // text stands above the titles: the header is expected in row 1, so the account column is not
  // found.
  struct Case {
    std::vector<std::vector<json>> rows;
    std::string msg;
  } cases[] = {
      {{}, "Excel文件为空！"},
      {{{"用户账号", "用户昵称"}}, "Excel文件只有表头，没有数据！"},
      {{{"账号", "用户昵称"}, {"a", "b"}}, "Excel表头中未找到“用户账号”这一列！"},
      {{{"用户账号", "昵称"}, {"a", "b"}}, "Excel表头中未找到“用户昵称”这一列！"},
      {{{"说明"}, {"用户账号", "用户昵称"}, {"a", "b"}}, "Excel表头中未找到“用户账号”这一列！"},
      {{{"用户账号", "用户昵称"}, {" ", ""}, {"", "  "}}, "没有有效数据需要导入！"},
  };
  for (const auto& c : cases) {
    json r = Import(Workbook(c.rows));
    EXPECT_EQ(r["code"], 500) << c.msg;
    EXPECT_EQ(r["msg"], c.msg) << c.msg;
  }
  EXPECT_EQ(Import("not a workbook")["code"], 500);
  json noFile = UploadFile("/system/user/importData", "other", "a.xlsx", kXlsx, "x");
  EXPECT_EQ(noFile["code"], 500);
  EXPECT_EQ(noFile["msg"], "http: no such file");
  // The administrator and the clerk of the fixture are still the only users after all refused
  // files.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user"), 2);
  EXPECT_TRUE(TempFiles().empty());
}

// A file that is no workbook answers the reader's text; a workbook whose sheet cannot be read
// answers the row-reading failure with the reader's text behind it.
TEST_F(UsersTest, ImportTellsANonWorkbookFromAnUnreadableSheet) {
  // A valid workbook serves as the base for the damaged ones. It is imported unchanged at the end,
  // so the earlier failures must come from the damage.
  const std::string book = Workbook({{"用户账号", "用户昵称"}, {"r1", "R"}});
  // The text stops after the first cell, with the row, the sheet data and the worksheet left
  // unclosed.
  const std::string cut =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>用户账号</t></is></c>";
  const std::string rows = "读取Excel行数据失败: ";
  // The second case begins with PK like a real zip archive, so looking at the first two bytes
  // would not be enough to tell it from a workbook.
  struct Case {
    std::string what, bytes, prefix;
  } cases[] = {
      {"text", "not a workbook", kv::excel::kErrNotXlsx},
      {"zip without a workbook", "PK but nothing more", kv::excel::kErrNotXlsx},
      {"no sheet part", WithSheetXml(book, std::nullopt), rows + kv::excel::kErrNoSheet},
      {"sheet cut short", WithSheetXml(book, cut), rows + kv::excel::kErrCorrupt},
  };
  for (const auto& c : cases) {
    json r = Import(c.bytes);
    EXPECT_EQ(r["code"], 500) << c.what;
    // A reply without msg yields empty text here, so the prefix check fails with a readable
    // message instead of throwing.
    std::string msg = r.value("msg", "");
    EXPECT_EQ(msg.rfind(c.prefix, 0), 0u) << c.what << ": " << msg;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user"), 2);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(Import(book)["code"], 200);
}

TEST_F(UsersTest, ImportIsAllOrNothingWhenAnInsertFails) {
  // nick_name holds 30 characters: the third row's insert fails inside the transaction.
  json r = Import(
      Workbook({{"用户账号", "用户昵称"}, {"t1", "a"}, {"t2", "b"}, {"t3", std::string(40, 'n')}}));
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(r["msg"].get<std::string>().rfind("导入失败：", 0), 0u) << r.dump();
  // The rows t1 and t2 are valid and come before the failing one. Finding neither shows that the
  // transaction was rolled back.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name LIKE 't%'"), 0);
  EXPECT_TRUE(OperLog().empty());
}

TEST_F(UsersTest, ImportNeedsAnInitialPassword) {
  kv::config::Data.user.importPassword.clear();
  json r = Import(Workbook({{"用户账号", "用户昵称"}, {"p1", "P"}}));
  EXPECT_EQ(r["code"], 500);
  // The message has to name the setting, so the operator knows what to configure.
  EXPECT_NE(r["msg"].get<std::string>().find("importPassword"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name = 'p1'"), 0);
}

// The initial password is six decimal digits; a setting of another form is refused before
// any account is stored.
TEST_F(UsersTest, ImportRefusesAnInitialPasswordOfAnotherForm) {
  const std::string book = Workbook({{"用户账号", "用户昵称"}, {"p1", "P"}});
  // The values break the form one at a time: too short, too long, a letter, a leading blank that
  // still makes six characters, full-width digits, and free text. The full-width digits look right
  // but are not ASCII.
  for (const std::string bad :
       {"12345", "1234567", "12a456", " 12345", "１２３４５６", "Import#2024"}) {
    kv::config::Data.user.importPassword = bad;
    json r = Import(book);
    EXPECT_EQ(r["code"], 500) << bad;
    EXPECT_EQ(r["msg"], "导入用户的初始密码必须是6位数字（application.yaml 中 user.importPassword）")
        << bad;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name = 'p1'"), 0) << bad;
  }
  // The leading zeros must survive: read as a number, the setting would become 123 and the check
  // below would fail.
  kv::config::Data.user.importPassword = "000123";
  ASSERT_EQ(Import(book)["code"], 200);
  EXPECT_TRUE(kv::password::Verify(Text("SELECT password FROM sys_user WHERE user_name = 'p1'"),
                                   "000123"));
}

}  // namespace
}  // namespace usertest
