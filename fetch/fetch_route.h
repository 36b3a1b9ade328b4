// How requests to one origin travel when the program says so: the program's
// own service is reached through a Unix socket that only its user can open,
// and a service shared by others is sent its token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct FetchRoute {
  std::string unixSocket;   // not empty: connect to this socket instead of the address's host and port
  std::string headerLines;  // "Name: value\r\n" each, sent with every request to the origin
};

// From now on, requests for addresses of `origin` ("http://HOST[:PORT]" or
// "https://..."; the scheme, host in any case and port, 80 or 443 when not
// given, must match) travel by `route`, which replaces an earlier one for the
// same origin. Process-wide; safe from any thread.
void SetFetchRoute(std::string_view origin, FetchRoute route);

// The route for `address`, or nothing when no route was set for its origin.
std::optional<FetchRoute> FetchRouteFor(std::string_view address);

// Forgets every route (for tests).
void ClearFetchRoutes();
