#pragma once
// The settings page: read, save, upload and clear the background picture.

#include "framework/web/context.h"

namespace kv::controller::system {

struct SystemSettingController {
  static void GetInfo(web::Context& c);
  static void Save(web::Context& c);
  static void UploadBackgroundImage(web::Context& c);
  static void ClearBackgroundImage(web::Context& c);
};

}  // namespace kv::controller::system
