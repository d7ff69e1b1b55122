#include "common/utils/oper_log_info.h"

#include "common/ip-address/ip_address.h"
#include "common/utils/client_ip.h"

namespace kv::utils {

OperLogInfo GetOperLogInfo(const web::Context& c, const std::string& operName) {
  std::string ip = RequestClientIP(c);
  ipaddress::IpAddress place = ipaddress::GetAddress(ip, c.Header("User-Agent"));
  return OperLogInfo{operName, place.Ip, place.Addr};
}

}  // namespace kv::utils
