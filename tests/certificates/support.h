#pragma once
// Shared by the certificate tests: people, certificates, pictures and reviews, a user who holds
// only the review list, and small readers of the tables behind the replies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/datetime/datetime.h"
#include "support/api_support.h"
#include "support/files.h"

namespace certtest {

using nlohmann::json;
using Strings = std::vector<std::string>;

// People: 001 张三 (active), 002 李四 (resigned, and an active 王五 under the same number),
// 003 赵六 (resigned only). User 2 reviewer holds only the review list.
inline constexpr const char* kPeople = R"SQL(
DELETE FROM baseinfo;
DELETE FROM certificate;
DELETE FROM certificate_picture;
DELETE FROM certificate_review;
DELETE FROM sys_oper_log;
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
INSERT INTO baseinfo (id, bid, name, sflz) VALUES
  (1, '001', '张三', 0), (2, '002', '李四', 1), (3, '002', '王五', 0), (4, '003', '赵六', 1);
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'reviewer', 'R', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'reviewers', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
INSERT INTO sys_role_menu (role_id, menu_id) SELECT 2, menu_id FROM sys_menu
  WHERE perms IN ('files:certificateReview:list');
)SQL";

// A minimal PNG signature with some bytes after it.
inline const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "picture-bytes";

class CertificatesTest : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql(kPeople);
    admin_ = As(1, "admin");
    reviewer_ = As(2, "reviewer");
  }
  void TearDown() override { kv::datetime::SetClock(std::nullopt); }

  static void Sql(const std::string& sql) { kvtest::Env::Get().Sql(sql); }
  static std::int64_t Count(const std::string& sql) { return kvtest::Count(sql); }
  static std::string Text(const std::string& sql) { return kvtest::Text(sql); }
  static Strings Texts(const std::string& sql) { return kvtest::Texts(sql); }
  static void FixClock(int y, int mo, int d, int h = 10) {
    kv::datetime::SetClock(*kv::datetime::TimePoint::Local(y, mo, d, h, 0, 0));
  }
  // Uploads a picture and gives its temporary path ("tempPic/...").
  std::string UploadPicture(const std::string& name, const std::string& content = kPng) {
    json r = admin_.Upload("/api/rsda/certificate/uploadPicture", name, "image/png", content);
    EXPECT_EQ(r["code"], 200) << r.dump();
    return r.value("url", "");
  }
  static httplib::Result Raw(const std::string& method, const std::string& path,
                             const std::string& body, const char* type) {
    httplib::Client client = app_->Client();
    return kvtest::Send(client, method, path, kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")),
                        body, type);
  }

  kvtest::Api admin_, reviewer_;
};

}  // namespace certtest
