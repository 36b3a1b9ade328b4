/*
 * Percent-encodes text byte by byte. When keepSafe is set, bytes in three fixed ranges stay bare.
 * The window's events run after each byte.
 */
#include "analysis/encode_query.h"

#include "platform/ui_services.h"
#include "text/percent_encoding.h"
#include "text/text_build.h"

namespace {

bool IsSafe(unsigned char byte) {
  return (byte >= 0x2C && byte <= 0x39) || (byte >= 0x41 && byte <= 0x5A) ||
         (byte >= 0x61 && byte <= 0x7A);
}

}  // namespace

Text EncodeQuery(std::string_view text, bool keepSafe) {
  Text encoded;
  // At most three output bytes per input byte.
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (keepSafe && IsSafe(byte)) {
      encoded += CharText(byte);
    } else {
      encoded += PercentByte(byte);
    }
    ProcessEvents();
  }
  return encoded;
}
