#pragma once
// Request and reply records of the online-session administration.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "framework/dal/record.h"

namespace kv::dto::system {

struct OnlineUserListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string UserName;  // part of the account name
  std::string Ipaddr;    // part of the client address

  using Q = OnlineUserListRequest;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&Q::PageNum, "", "pageNum"}, dal::Field{&Q::PageSize, "", "pageSize"},
      dal::Field{&Q::UserName, "", "userName"}, dal::Field{&Q::Ipaddr, "", "ipaddr"});
};

// One session: LoginTime when it began (the sign-in), ExpireTime when it lapses unless renewed;
// both yyyy-MM-dd HH:mm:ss.
struct OnlineUserListResponse {
  std::string TokenId;
  std::string UserName;
  std::string Ipaddr;
  std::string LoginLocation;
  std::string Os;
  std::string Browser;
  std::string LoginTime;
  std::string ExpireTime;

  using R = OnlineUserListResponse;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::TokenId, "", "tokenId"}, dal::Field{&R::UserName, "", "userName"},
      dal::Field{&R::Ipaddr, "", "ipaddr"}, dal::Field{&R::LoginLocation, "", "loginLocation"},
      dal::Field{&R::Os, "", "os"}, dal::Field{&R::Browser, "", "browser"},
      dal::Field{&R::LoginTime, "", "loginTime"}, dal::Field{&R::ExpireTime, "", "expireTime"});
};

struct BatchForceLogoutRequest {
  std::vector<std::string> TokenIds;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&BatchForceLogoutRequest::TokenIds, "", "tokenIds"});
};

}  // namespace kv::dto::system
