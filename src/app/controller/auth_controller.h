#pragma once
// The sign-in routes: captcha picture, login, logout, the signed-in user's information and
// route tree.

#include "framework/web/context.h"

namespace kv::controller {

struct AuthController {
  static void CaptchaImage(web::Context& c);
  static void Login(web::Context& c);
  static void Logout(web::Context& c);
  static void GetInfo(web::Context& c);
  static void GetRouters(web::Context& c);
};

}  // namespace kv::controller
