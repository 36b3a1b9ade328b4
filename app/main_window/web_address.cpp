#include "app/main_window/web_address.h"

#include "text/ascii.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

}  // namespace

std::optional<std::string> WebAddressIn(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  // first exists, so find_last_not_of finds a byte too: "  ab\n" gives first 2, last 3, a length
  // of 2.
  const std::string_view address = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  for (const char c : address) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  }
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (address.size() > scheme.size() && StartsWithNoCase(address, scheme)) {
      const char afterScheme = address[scheme.size()];
      if (afterScheme == '/' || afterScheme == '?' || afterScheme == '#') return std::nullopt;
      return std::string(address);
    }
  }
  return std::nullopt;
}
