#pragma once
// The JSON body of a login.

#include <string>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::dto {

struct LoginRequest {
  std::string Username;
  std::string Password;
  std::string Code;  // the captcha code typed
  std::string Uuid;  // the captcha id

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&LoginRequest::Username, "", "username"},
      dal::Field{&LoginRequest::Password, "", "password"},
      dal::Field{&LoginRequest::Code, "", "code"}, dal::Field{&LoginRequest::Uuid, "", "uuid"});
};

}  // namespace kv::dto
