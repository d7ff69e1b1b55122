#pragma once
// Shared by the log and session tests: users with passwords (for real sign-ins), a viewer who
// holds only the three list strings, and the login-log and operation-log rows of a fixture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/redis_key.h"
#include "framework/dal/redis.h"
#include "support/api_support.h"

namespace logtest {

inline constexpr const char* kPassword = "Secret#123";

// Users 2 viewer (role 2: the three list strings only), 3 bob, 4 alice, 5 alicia, 6 racer.
// @PW@ is replaced by the hash of kPassword.
inline constexpr const char* kPeople = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_oper_log;
DELETE FROM sys_logininfor;
INSERT INTO sys_user (user_id, user_name, nick_name, password, status) VALUES
  (2, 'viewer', 'Viewer', '@PW@', '0'), (3, 'bob', 'Bob', '@PW@', '0'),
  (4, 'alice', 'Alice', '@PW@', '0'), (5, 'alicia', 'Alicia', '@PW@', '0'),
  (6, 'racer', 'Racer', '@PW@', '0');
UPDATE sys_user SET password = '@PW@' WHERE user_id = 1;
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'viewers', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
INSERT INTO sys_role_menu (role_id, menu_id) SELECT 2, menu_id FROM sys_menu
  WHERE perms IN ('system:logininfor:list', 'system:operlog:list', 'system:onlineuser:list');
)SQL";

// Login-log rows whose name order (alice, bob, carol, dave) differs from their time order
// (3, 1, 2, 5).
inline constexpr const char* kLoginRows = R"SQL(
INSERT INTO sys_logininfor (info_id, user_name, ipaddr, login_location, browser, os, status, msg,
                            login_time) VALUES
  (1, 'bob', '10.0.0.1', '内网地址', 'Chrome', 'Windows 10', '0', '登录成功', '2026-01-02 10:00:00'),
  (2, 'alice', '10.0.0.2', '内网地址', 'Firefox', 'Linux', '1', '密码错误', '2026-01-03 10:00:00'),
  (3, 'carol', '192.168.1.3', '内网地址', 'Edge', 'Windows 11', '0', '退出成功', '2026-01-01 10:00:00'),
  (5, 'dave', '192.168.1.5', '内网地址', 'Safari', 'Mac OS X', '0', '登录成功', '2026-01-04 10:00:00');
)SQL";

// Operation-log rows of business types 0, 5, 6, 7, 9 and statuses 0, 1, 2; operator order
// (ann, ben, cid, dan, eve) differs from time order.
inline constexpr const char* kOperRows = R"SQL(
INSERT INTO sys_oper_log (oper_id, title, business_type, oper_name, oper_ip, oper_location, status,
                          oper_time) VALUES
  (1, '其他操作', 0, 'dan', '10.0.0.1', '内网地址', '0', '2026-01-05 10:00:00'),
  (2, '导入用户', 5, 'ann', '10.0.0.2', '内网地址', '1', '2026-01-01 10:00:00'),
  (3, '强制退出用户[x]', 6, 'eve', '10.0.0.3', '外地', '2', '2026-01-03 10:00:00'),
  (4, '清理登录日志[保留7天内]', 7, 'ben', '10.0.0.4', '内网地址', '0', '2026-01-02 10:00:00'),
  (5, '奇怪的类型', 9, 'cid', '10.0.0.5', '内网地址', '0', '2026-01-04 10:00:00');
)SQL";

// A real sign-in through the captcha and the login route; the reply.
inline nlohmann::json SignIn(kvtest::AppServer& app, const std::string& user,
                             const std::string& password) {
  auto cap = kvtest::Json(app.Client().Get("/api/captchaImage"));
  std::string id = cap.value("uuid", "");
  nlohmann::json body = {
      {"username", user},
      {"password", password},
      {"code", kv::dal::Redis().Get(kv::rediskey::CaptchaCodeKey + id).value_or("")},
      {"uuid", id}};
  return kvtest::Json(app.Client().Post("/api/login", body.dump(), "application/json"));
}

// The ids of a list reply's rows, in order.
inline std::vector<long long> Ids(const nlohmann::json& reply, const char* key) {
  std::vector<long long> out;
  for (const auto& r : reply["rows"]) out.push_back(r[key].get<long long>());
  return out;
}

}  // namespace logtest
