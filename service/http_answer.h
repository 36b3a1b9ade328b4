// The bytes the service sends back on a connection: one whole HTTP response
// with the fields every answer carries.
#pragma once

#include <string>
#include <string_view>

// The status line for `status` (200, or a refusal's status), the fields
// Content-Type (GBK HTML), Content-Length, "Content-Security-Policy:
// default-src 'none'" (the page is read as text, never run),
// "X-Content-Type-Options: nosniff", "Cache-Control: no-store" and
// "Connection: close" (one request a connection), then `body`. A 401 also
// says "WWW-Authenticate: Bearer".
std::string HttpResponse(int status, std::string_view body);
