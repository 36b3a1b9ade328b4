// The head of one HTTP request as the service reads it off a connection:
// the request line and the header fields, nothing more (the one body the
// service reads, a POST's access, follows it; see request_body.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/link_headers.h"

struct RequestHead {
  std::string method;   // "GET" or "POST", as sent
  std::string target;   // "/parse.php?...", as sent
  std::string version;  // "HTTP/1.1" or "HTTP/1.0"
  // Every field in order: the name in lower case, the value without the
  // blanks around it.
  HeaderFields fields;

  // The value of the field named `lowerName`, or nothing when the head has
  // none. Several fields of one name give the first.
  const std::string* Field(std::string_view lowerName) const;
  // How many fields are named `lowerName`.
  std::size_t Count(std::string_view lowerName) const;
};

// Where the head ends in the bytes received so far: the position just past
// the empty line that closes it ("\r\n\r\n", or "\n\n" from a lax client).
// npos while it has not arrived.
std::size_t HeadEnd(std::string_view received);

// Reads a whole head, empty line included. Nothing when it is not a request
// head: a request line other than METHOD TARGET HTTP/1.x with single blanks,
// a target that does not start with "/", a control byte, a field without a
// name of token characters before its ":", or a folded (continued) line.
std::optional<RequestHead> ReadRequestHead(std::string_view head);
