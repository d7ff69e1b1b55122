// Pictures of leave and injury records over HTTP: the upload into the temporary folder and its
// refusals, attaching on create and update, the list, single deletion, deletion with the records,
// the permissions, and the removal of a stored file.

#include <filesystem>
#include <fstream>
#include <regex>

#include "common/upload/stored_file.h"
#include "perperson/support.h"
#include "platform/console_log.h"
#include "support/files.h"

namespace ppt {
namespace {

namespace fs = std::filesystem;
using kvtest::Count;

// The base class empties tempPic, both picture folders and the picture tables before each case, so
// the tests can compare whole folder listings and row counts without allowing for leftovers.
class PicturesTest : public PerPersonTest {
 protected:
  // Uploads a picture as the administrator and answers its temporary path.
  static std::string Uploaded(const std::string& kind, const std::string& name) {
    auto r = UploadPicture(Admin(), kind, name);
    // A failed upload is reported here but does not stop the case: a reply without a url yields an
    // empty path, and the caller's own checks go on from that.
    EXPECT_EQ(r["code"], 200) << r.dump();
    return r.value("url", "");
  }
  // Gives the part after the last slash: "tempPic/a.png" becomes "a.png". Without a slash, rfind
  // answers npos, npos + 1 wraps to 0, and the text comes back whole.
  static std::string Base(const std::string& url) { return url.substr(url.rfind('/') + 1); }
  // One fileList entry as the client sends it. The name and uid are fixed fillers; the tests vary
  // only the url.
  static json File(const std::string& url) { return {{"name", "x"}, {"url", url}, {"uid", 1}}; }
  static json LeaveBody(const std::string& bid, const json& files) {
    return {{"bid", bid},
            {"leaveStartDate", "2026-04-01"},
            {"leaveEndDate", "2026-04-03"},
            {"fileList", files}};
  }
  // The highest id is the record just added, because a case sends its requests one after another.
  // Read it before adding the next record.
  static std::int64_t LastLeaveId() { return Count("SELECT MAX(id) FROM leave_manage"); }
};

TEST_F(PicturesTest, UploadRefusesNamesWithoutPictureExtension) {
  struct Case {
    const char* name;
    const char* msg;
  };
  // A name that ends in a dot counts as having no extension, so "note." gets the same message as
  // "note"; a present but unlisted extension gets the other one.
  const Case cases[] = {
      {"note", "文件缺少后缀"},
      {"note.", "文件缺少后缀"},
      {"x.html", "文件格式不合法"},
      {"x.svg", "文件格式不合法"},
  };
  for (const auto& c : cases) {
    for (const char* kind : {"leave", "occupationInjury"}) {
      auto r = UploadPicture(Admin(), kind, c.name);
      EXPECT_EQ(r["code"], 500) << c.name;
      EXPECT_EQ(r["msg"], c.msg) << c.name << " " << kind;
    }
  }
  // Checked once, after all eight refusals (four names for two kinds), so a file left by any of
  // them would show here.
  EXPECT_TRUE(Files(TempDir()).empty()) << "a refused upload writes nothing";

  // Only the last dot splits the name: "a.b.JPG" is stored with the stem "a.b" and the ending
  // ".JPG", its case kept. The rfind with position 0 tests for a prefix.
  std::string url = Uploaded("leave", "a.b.JPG");
  EXPECT_EQ(url.rfind("tempPic/a.b_", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.size() - 4), ".JPG");
  EXPECT_EQ(Files(TempDir()), (Strings{Base(url)}));
}

// A client's name loses its control characters before anything reads it, so a NUL cannot cut
// the stored name short; and only content that is a picture is taken, whatever the name says.
TEST_F(PicturesTest, UploadCleansTheNameAndTakesOnlyPictureContent) {
  // Eight signature bytes and the four of "rest" make the length 12.
  const std::string png("\x89PNG\r\n\x1A\nrest", 12);
  const std::string gif = "GIF89a rest";
  const std::string html = "<html><script>alert(1)</script></html>";
  // The two letters "BM" are not enough to pass as a bitmap, as a case below shows. This one also
  // has the value 40 (0x28, little-endian) at offset 14, where a BMP's info header states its
  // size. The explicit lengths keep the zero bytes, at which a plain literal would end.
  std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + "rest";
  struct Case {
    std::string name, content;
    std::string stem;  // the stored name's start before "_<stamp>_<hex>"; "" = refused
    std::string ext;   // its end, or the refusal's text
  };
  // The length 14 counts "evil.html" (9), the NUL (1) and ".png" (4). Cleaned, that name reads
  // "evil.html.png", so its stem is "evil.html" and only the content decides between the first two
  // cases. The literal before "c.gif" is split because the \x85 escape would otherwise take the
  // "c" as another hex digit.
  const Case cases[] = {
      {std::string("evil.html\0.png", 14), html, "", "文件格式不合法"},
      {std::string("evil.html\0.png", 14), png, "evil.html", ".png"},
      {"a\t\x01\x7f\x1b.png", png, "a", ".png"},
      {"b\xC2\x85" "c.gif", gif, "bc", ".gif"},  // U+0085, a C1 control
      {"\xE5\xA4\xB4\xE5\x83\x8F.bmp", bmp, "\xE5\xA4\xB4\xE5\x83\x8F", ".bmp"},
      {std::string("\0\x01\x02", 3), png, "", "文件缺少后缀"},  // empty after cleaning: "file"
      {"x.png", html, "", "文件格式不合法"},
      {"x.png", "BM looks like a bitmap", "", "文件格式不合法"},
      {"x.jpg", "", "", "文件格式不合法"},
  };
  for (const char* kind : {"leave", "occupationInjury"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.stem + c.ext);
      // The folder itself goes, not just its files, so an accepted upload has to create it again.
      // Files() answers an empty list for a missing folder, which keeps the refusal check valid.
      fs::remove_all(TempDir());
      auto r = UploadPicture(Admin(), kind, c.name, c.content);
      if (c.stem.empty()) {
        // The whole reply is compared, so a refusal carrying any further key, such as a url, would
        // fail.
        EXPECT_EQ(r, (json{{"code", 500}, {"msg", c.ext}}));
        EXPECT_TRUE(Files(TempDir()).empty());
        continue;
      }
      ASSERT_EQ(r["code"], 200) << r.dump();
      const std::string base = Base(r["url"]);
      // The extension is split after its first character to put a backslash before the dot,
      // turning ".png" into "\.png". regex_match has to cover the whole name, so nothing may
      // follow the extension.
      EXPECT_TRUE(std::regex_match(
          base, std::regex(c.stem + "_[0-9]{14}_[0-9a-f]{8}\\" + c.ext.substr(0, 1) + c.ext.substr(1))))
          << base;
      EXPECT_EQ(Files(TempDir()), (Strings{base}));
      // The bytes on disk must equal those sent; the upload does not convert or trim the picture.
      EXPECT_EQ(kvtest::ReadFile(TempDir() + "/" + base), c.content);
    }
  }
  // Three uploads of the same poisoned name are three files, none of them the bare prefix.
  fs::remove_all(TempDir());
  for (int i = 0; i < 3; ++i) Uploaded("leave", std::string("evil.html\0.png", 14));
  Strings names = Files(TempDir());
  EXPECT_EQ(names.size(), 3u);
  for (const auto& n : names) EXPECT_NE(n, "evil.html");
  fs::remove_all(TempDir());
}

TEST_F(PicturesTest, CreateAttachesTheFilesStillThereUnderTheStoredBid) {
  AddPerson("001", "张三");
  std::string kept = Uploaded("leave", "scan.png");
  // The second entry names a file that was never uploaded. It is skipped without failing the
  // request, so one picture row is expected from two entries.
  auto r = Admin().Post("/api/rsda/leave/addLeave",
                        LeaveBody("001", {File(kept), File("tempPic/gone_20260101000000_00000000.png")}));
  EXPECT_EQ(r["code"], 200) << r.dump();
  std::int64_t id = LastLeaveId();
  auto pics = Admin().Get("/api/rsda/leave/pictures/" + std::to_string(id));
  ASSERT_EQ(pics["data"].size(), 1u) << pics.dump();
  const auto& p = pics["data"][0];
  EXPECT_EQ(p["LeaveId"], id);
  EXPECT_EQ(p["Bid"], "001");
  // Attaching changes the folder and keeps the generated name: tempPic/<name> becomes
  // /upFiles/leave/<name>.
  EXPECT_EQ(p["PicUrl"], "/upFiles/leave/" + Base(kept));
  EXPECT_TRUE(p.contains("ID"));
  EXPECT_EQ(Files(UpDir("leave")), (Strings{Base(kept)}));
  EXPECT_TRUE(Files(TempDir()).empty()) << "the moved file left the temporary folder";
}

TEST_F(PicturesTest, UpdateAddsOnlyNewFilesAndAMissingRecordGetsNone) {
  AddPerson("001", "张三");
  std::string first = Uploaded("leave", "one.png");
  // json::array is spelled out because braces around a single json value may be taken as a copy of
  // that value instead of a list of one.
  ASSERT_EQ(Admin().Post("/api/rsda/leave/addLeave", LeaveBody("001", json::array({File(first)})))["code"], 200);
  std::int64_t id = LastLeaveId();
  std::string stored = "/upFiles/leave/" + Base(first);
  std::string second = Uploaded("leave", "two.png");

  // The list mixes a picture already attached, under its /upFiles path, with a fresh upload, and
  // the bid differs from the record's on purpose. Two entries must add one row, giving two in all,
  // both with bid 001.
  json body = LeaveBody("OTHER", {File(stored), File(second)});
  body["id"] = id;
  EXPECT_EQ(Admin().Put("/api/rsda/leave/updateLeave", body)["code"], 200);
  EXPECT_EQ(kvtest::Texts("SELECT CONCAT(bid, ' ', pic_url) FROM leave_picture ORDER BY id"),
            (Strings{"001 " + stored, "001 /upFiles/leave/" + Base(second)}))
      << "the old picture is not added again; rows carry the stored record's bid";

  std::string third = Uploaded("leave", "three.png");
  body = LeaveBody("001", json::array({File(third)}));
  // Only one record exists, so this id matches none. The update still answers 200 and writes its
  // log line, but the picture count stays at 2 and the upload is not moved.
  body["id"] = id + 100;
  auto r = Admin().Put("/api/rsda/leave/updateLeave", body);
  EXPECT_EQ(r["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "修改[001_张三]的请销假记录|2");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_picture"), 2);
  EXPECT_EQ(Files(TempDir()), (Strings{Base(third)})) << "nothing attached, the upload stays";
}

TEST_F(PicturesTest, SingleDeleteKeepsTheFileAndRecordDeleteRemovesTheRest) {
  AddPerson("001", "张三");
  std::vector<std::string> names;
  for (const char* n : {"a.png", "b.png"}) names.push_back(Uploaded("leave", n));
  ASSERT_EQ(Admin().Post("/api/rsda/leave/addLeave",
                         LeaveBody("001", {File(names[0]), File(names[1])}))["code"],
            200);
  std::int64_t first = LastLeaveId();
  std::string c = Uploaded("leave", "c.png"), d = Uploaded("leave", "d.png");
  ASSERT_EQ(Admin().Post("/api/rsda/leave/addLeave", LeaveBody("001", {File(c), File(d)}))["code"],
            200);
  std::int64_t second = LastLeaveId();

  // One picture deleted by its route: the row goes, its file stays.
  std::int64_t dId = Count("SELECT id FROM leave_picture WHERE pic_url LIKE '%/" + Base(d) + "'");
  EXPECT_EQ(Admin().Delete("/api/rsda/leave/pictures/" + std::to_string(dId))["code"], 200);
  EXPECT_TRUE(fs::exists(UpDir("leave") + "/" + Base(d)));

  // Three pictures left, one of whose files is already gone.
  fs::remove(UpDir("leave") + "/" + Base(names[1]));
  // Both records go in one request. Pictures a, b and c still have rows: the files of a and c are
  // removed, and b's missing file must not fail the deletion. The file of d stays because its row
  // went earlier, so nothing leads to it any more.
  auto r = Admin().Delete("/api/rsda/leave/" + std::to_string(first) + "," + std::to_string(second));
  EXPECT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_manage"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_picture"), 0);
  EXPECT_EQ(Files(UpDir("leave")), (Strings{Base(d)})) << "only the unlisted file stays";
  // The person is named once for each deleted record, hence twice here.
  EXPECT_EQ(kvtest::LastOperLog(), "删除[001_张三], [001_张三]的请销假记录|3");
}

TEST_F(PicturesTest, PermissionsOfUploadAndDeletion) {
  kv::dal::DB().Exec("INSERT INTO leave_picture (leave_id, bid, pic_url) VALUES (1, '001', '/upFiles/leave/x.png')");
  kv::dal::DB().Exec("INSERT INTO injury_picture (injury_id, bid, pic_url) VALUES (1, '001', '/upFiles/injury/x.png')");
  struct Case {
    const char* kind;
    const char* grant;  // "" = none
    int upload, remove;
  };
  // Either the add or the edit permission opens the upload, but only edit opens the deletion; with
  // neither, both answer 601.
  const Case cases[] = {
      {"leave", "", 601, 601},
      {"leave", "files:leave:add", 200, 601},
      {"leave", "files:leave:edit", 200, 200},
      {"occupationInjury", "", 601, 601},
      {"occupationInjury", "files:occupationInjury:add", 200, 601},
      {"occupationInjury", "files:occupationInjury:edit", 200, 200},
  };
  for (const auto& c : cases) {
    // Grant only adds rows, so without this the edit case would still hold the add permission from
    // the round before.
    kv::dal::DB().Exec("DELETE FROM sys_role_menu WHERE role_id = 2");
    if (*c.grant) Grant(c.grant);
    // Accepted uploads of earlier rounds stay in the folder, so the check is on growth: one file
    // for a 200, none for a refusal.
    auto before = Files(TempDir()).size();
    auto up = UploadPicture(Clerk(), c.kind, "p.png");
    EXPECT_EQ(up["code"], c.upload) << c.kind << " " << c.grant;
    EXPECT_EQ(Files(TempDir()).size(), before + (c.upload == 200 ? 1 : 0));
    // No picture has id 999, so a 200 here shows that the permission check was passed, not that a
    // row was removed.
    auto del = Clerk().Delete(std::string("/api/rsda/") + c.kind + "/pictures/999");
    EXPECT_EQ(del["code"], c.remove) << c.kind << " " << c.grant;
  }
}

TEST_F(PicturesTest, InjuryMoveWritesConsoleLineForVanishedFile) {
  AddPerson("001", "张三");
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it has to be taken off again before this
  // case returns; a later console line would otherwise write to a destroyed object.
  kv::console::SetSink([&](const std::string& l) { lines.push_back(l); });
  std::string kept = Uploaded("occupationInjury", "hurt.png");
  json body = {{"bid", "001"},
               {"injuryDate", "2026-04-12 13:55:37"},
               {"injuryPlace", "一厂区"},
               {"accidentSummary", "扭伤"},
               {"fileList", {File(kept), File("tempPic/vanished.png")}}};
  auto r = Admin().Post("/api/rsda/occupationInjury/addOccupationInjury", body);
  kv::console::SetSink({});
  EXPECT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(kvtest::Texts("SELECT CONCAT(bid, ' ', pic_url) FROM injury_picture"),
            (Strings{"001 /upFiles/injury/" + Base(kept)}));
  bool found = false;
  // Both fragments must stand in the same line, so a message about some other file does not count.
  for (const auto& l : lines) found |= l.find("--源文件不存在: ") != std::string::npos &&
                                       l.find("vanished.png") != std::string::npos;
  EXPECT_TRUE(found) << ::testing::PrintToString(lines);
  EXPECT_EQ(kvtest::LastOperLog(), "新增[001_张三]的工伤情况，受伤时间：2026-04-12 13:55:37|1");
}

TEST_F(PicturesTest, RemoveStoredFileStaysInsideTheUploadFolder) {
  auto put = [](const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
  };
  // The layout matters: outside.png lies directly above upFiles, so "/upFiles/../outside.png"
  // would resolve to a file that exists and could really be lost.
  const std::string work = kvtest::Env::Get().WorkDir();
  put(UpDir("leave") + "/keep.png");
  put(work + "/outside.png");
  put(UpDir("leave") + "/gone.png");

  // An empty string is the success answer, also for a file that is already gone, so a repeated
  // deletion does no harm.
  EXPECT_EQ(kv::upload::RemoveStoredFile("/upFiles/leave/gone.png"), "");
  EXPECT_FALSE(fs::exists(UpDir("leave") + "/gone.png"));
  EXPECT_EQ(kv::upload::RemoveStoredFile("/upFiles/leave/gone.png"), "") << "missing is success";
  // The paths name the upload folder itself, climb out by one and by two levels, and climb with
  // backslashes. The returned text is not checked; what counts is that the outer file, the
  // neighbouring picture and the folder are still there after each call.
  for (const char* path : {"/upFiles/", "/upFiles/../outside.png", "/upFiles/leave/../../outside.png",
                           "/upFiles/leave\\..\\..\\outside.png"}) {
    kv::upload::RemoveStoredFile(path);
    EXPECT_TRUE(fs::exists(work + "/outside.png")) << path;
    EXPECT_TRUE(fs::exists(UpDir("leave") + "/keep.png")) << path;
    EXPECT_TRUE(fs::is_directory(work + "/upFiles")) << path;
  }
}

}  // namespace
}  // namespace ppt
