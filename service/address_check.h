// Which page addresses the service hands to the extractor at all.
#pragma once

#include <string>
#include <string_view>

struct AddressCheck {
  bool accepted = false;
  std::string address;  // accepted: the address in UTF-8, blanks at both ends removed
  std::string reason;   // refused: why, in Chinese (UTF-8)
};

// Accepts only an "http://" or "https://" address (scheme in any case) with a
// host, given as the GBK bytes the program sent. Refused: an empty address,
// one with a control byte (below 0x20, or 0x7F), one that starts with "-",
// and every other scheme (file:, data:, ...) or none.
AddressCheck CheckAddress(std::string_view gbkAddress);
