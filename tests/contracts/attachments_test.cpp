// Contract attachments: the upload into the temporary folder, the move into upFiles/labor with
// a create or update, the attachment list and the single delete.

#include <regex>

#include "contracts_support.h"
#include "platform/console_log.h"

namespace contracttest {
namespace {

// Follows an attachment from upload to deletion, checking the reply, the database row and the file
// on disk at each stage. An upload lands in tempPic under a unique name and returns its path as
// the url; a create or update that lists this url moves the file to upFiles/labor and stores a
// row. The fixture also collects console lines, because a listed file that cannot be moved is
// reported there and does not fail the request. Paths are relative to the working folder, so the
// tests share it and rely on the base SetUp to empty it.
class ContractAttachmentTest : public ContractsTest {
 protected:
  void SetUp() override {
    // The base SetUp deletes all persons and recreates the folders, so it has to run before the
    // person is inserted.
    ContractsTest::SetUp();
    Person(1, "001", "张三");
    // The first 20 characters of each console line are cut off, so that tests compare only the
    // text after them.
    kv::console::SetSink([this](const std::string& l) { lines_.push_back(l.substr(20)); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it must be removed before the fixture is destroyed; a
    // later console line would otherwise write into a dead object.
    kv::console::SetSink({});
    ContractsTest::TearDown();
  }
  std::vector<std::string> lines_;
};

TEST_F(ContractAttachmentTest, UploadNamesTheFileUniquelyAndRefusesNamesWithoutExtension) {
  ClockAt(2026, 4, 10, 14, 3);
  json r = admin.Upload("/api/rsda/labor/uploadAttachment", "a.b.pdf", "application/pdf", "%PDF");
  ASSERT_EQ(r["code"], 200) << r.dump();
  std::string url = r["url"];
  // The name is split at its last dot, so "a.b" stays whole. The fixed clock, 14:03 on 10 April
  // 2026, gives 20260410140300, and eight hex digits follow.
  EXPECT_TRUE(std::regex_match(url, std::regex(R"(tempPic/a\.b_20260410140300_[0-9a-f]{8}\.pdf)")))
      << url;
  EXPECT_EQ(kvtest::ReadFile(url), "%PDF");
  // A name ending in a dot has an empty extension and is refused like one without a dot.
  for (const char* name : {"abc", "abc."}) {
    json refused = admin.Upload("/api/rsda/labor/uploadAttachment", name, "text/plain", "x");
    EXPECT_EQ(refused["code"], 500) << name;
    EXPECT_EQ(refused["msg"], "文件缺少后缀") << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("tempPic"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ContractAttachmentTest, CreateMovesTheListedFilesAndLogsTheOthers) {
  json up = admin.Upload("/api/rsda/labor/uploadAttachment", "合同.pdf", "application/pdf", "scan");
  ASSERT_EQ(up["code"], 200);
  std::string url = up["url"], name = url.substr(url.rfind('/') + 1);
  // This file really exists, so its refusal below comes from the backslash in its name and not
  // from a missing source.
  ASSERT_TRUE(kvtest::WriteFile("tempPic/a\\b.pdf", "backslash"));
  json body = {{"bid", "001"},
               {"contractNumber", "HT-1"},
               {"signDate", "2026-01-01"},
               {"effectiveDate", "2026-01-02"},
               {"expiryDate", "2030-01-01"},
               {"fileList",
                {{{"name", "合同.pdf"}, {"url", url}, {"uid", 1}},
                 {{"name", "x"}, {"url", "tempPic/vanished.pdf"}, {"uid", 2}},
                 {{"name", "x"}, {"url", "tempPic/.."}, {"uid", 3}},
                 {{"name", "x"}, {"url", "tempPic/a\\b.pdf"}, {"uid", 4}}}}};
  ASSERT_EQ(admin.Post("/api/rsda/labor/addLabors", body)["code"], 200);
  std::string id = kvtest::Text("SELECT id FROM contracts WHERE contract_number = 'HT-1'");
  EXPECT_EQ(kvtest::Texts("SELECT file_path FROM contract_attachments WHERE contract_id = " + id),
            std::vector<std::string>{"/upFiles/labor/" + name});
  EXPECT_EQ(kvtest::ReadFile("upFiles/labor/" + name), "scan");
  EXPECT_FALSE(std::filesystem::exists(url));
  // Three of the four entries are skipped with one line each: the vanished file, ".." and the
  // backslash name. The create still succeeds and stores the remaining one.
  EXPECT_EQ(lines_.size(), 3u);
  for (const auto& l : lines_) EXPECT_EQ(l.rfind("--源文件不存在: ", 0), 0u) << l;

  json list = admin.Get("/api/rsda/labor/attachments/" + id);
  ASSERT_EQ(list["data"].size(), 1u);
  EXPECT_EQ(list["data"][0]["ContractId"].get<std::int64_t>(), std::stoll(id));
  EXPECT_EQ(list["data"][0]["FilePath"], "/upFiles/labor/" + name);
  EXPECT_EQ(admin.Get("/api/rsda/labor/attachments/abc")["data"], json::array());

  // Update adds the newly listed file; the stored one named again is skipped.
  json up2 = admin.Upload("/api/rsda/labor/uploadAttachment", "补充.png", "image/png", "png");
  body["id"] = std::stoll(id);
  // The first url is already the stored path, so it adds no row; only the new upload does, making
  // two rows instead of three.
  body["fileList"] = {{{"url", "/upFiles/labor/" + name}}, {{"url", up2["url"]}}};
  ASSERT_EQ(admin.Put("/api/rsda/labor/updateLabors", body)["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_attachments WHERE contract_id = " + id),
            2);
}

TEST_F(ContractAttachmentTest, DeletingAnAttachmentRemovesRowAndFile) {
  Contract(1, "001", "HT-1", "履行中", "2030-01-01");
  // The base SetUp removes upFiles/labor and recreates only tempPic, so the folder has to be made
  // before the file is written.
  std::filesystem::create_directories("upFiles/labor");
  ASSERT_TRUE(kvtest::WriteFile("upFiles/labor/a.pdf", "a"));
  Sql("INSERT INTO contract_attachments (id, contract_id, file_path) VALUES (4, 1, "
      "'/upFiles/labor/a.pdf')");
  ASSERT_EQ(admin.Delete("/api/rsda/labor/attachments/4")["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_attachments"), 0);
  EXPECT_FALSE(std::filesystem::exists("upFiles/labor/a.pdf"));
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 1);  // not the contract route
  json again = admin.Delete("/api/rsda/labor/attachments/4");
  EXPECT_EQ(again["code"], 500);
  EXPECT_EQ(again["msg"], "附件不存在");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), 0);
}

TEST_F(ContractAttachmentTest, UploadAndAttachmentDeleteNeedAddOrEdit) {
  Contract(1, "001", "HT-1", "履行中", "2030-01-01");
  // No file is created for this row, so the permitted delete below also shows that a missing file
  // does not make the deletion fail.
  Sql("INSERT INTO contract_attachments (id, contract_id, file_path) VALUES (4, 1, "
      "'/upFiles/labor/a.pdf')");
  json refused = clerk.Upload("/api/rsda/labor/uploadAttachment", "a.pdf", "application/pdf", "x");
  EXPECT_EQ(refused["code"], 601);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("tempPic"),
                          std::filesystem::directory_iterator()),
            0);
  EXPECT_EQ(clerk.Delete("/api/rsda/labor/attachments/4")["code"], 601);
  EXPECT_EQ(
      clerk.Post("/api/rsda/labor/addLabors", {{"bid", "001"}, {"contractNumber", "HT-9"}})["code"],
      601);

  // The edit permission is enough to upload and to delete an attachment, but not to create a
  // contract. It takes effect on the clerk's next request, through the same client object.
  GrantClerk("files:labor:edit");
  EXPECT_EQ(
      clerk.Upload("/api/rsda/labor/uploadAttachment", "a.pdf", "application/pdf", "x")["code"],
      200);
  EXPECT_EQ(clerk.Delete("/api/rsda/labor/attachments/4")["code"], 200);
  EXPECT_EQ(
      clerk.Post("/api/rsda/labor/addLabors", {{"bid", "001"}, {"contractNumber", "HT-9"}})["code"],
      601);
  EXPECT_EQ(clerk.Get("/api/rsda/labor/attachments/1")["code"], 200);
}

}  // namespace
}  // namespace contracttest
