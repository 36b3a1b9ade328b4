#include "service/address_check.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/code_page.h"

namespace {

AddressCheck Refused(std::string reason) {
  AddressCheck check;
  check.reason = std::move(reason);
  return check;
}

}  // namespace

AddressCheck CheckAddress(std::string_view gbkAddress) {
  while (!gbkAddress.empty() && gbkAddress.front() == ' ') gbkAddress.remove_prefix(1);
  while (!gbkAddress.empty() && gbkAddress.back() == ' ') gbkAddress.remove_suffix(1);
  if (gbkAddress.empty()) return Refused("地址是空的");
  const bool hasControl = std::any_of(gbkAddress.begin(), gbkAddress.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (hasControl) return Refused("地址里有控制字符");
  if (gbkAddress.front() == '-') return Refused("地址不能以“-”开头");
  std::size_t schemeLength = 0;
  if (StartsWithNoCase(gbkAddress, "http://")) schemeLength = 7;
  if (StartsWithNoCase(gbkAddress, "https://")) schemeLength = 8;
  if (schemeLength == 0) return Refused("只接受以 http:// 或 https:// 开头的网页地址");
  const std::string_view rest = gbkAddress.substr(schemeLength);
  const std::size_t hostEnd = rest.find_first_of("/?#");
  if (rest.substr(0, hostEnd).empty()) return Refused("地址里没有主机名");
  AddressCheck check;
  check.accepted = true;
  check.address = GbkToUtf8(gbkAddress);
  return check;
}
