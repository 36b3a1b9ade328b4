// Another parsing service, named on the command line with --service.
#pragma once

#include <string>
#include <string_view>

// The query address of the service at `service` up to the encoded page
// address: `service` ("http://HOST[:PORT]" or "https://HOST[:PORT]", with at
// most a trailing "/") followed by "/parse.php?flag=&format=&kw=". Empty for
// anything else: another scheme, no host, a path, a query, user information
// or a blank.
std::string ServiceQueryPrefixFor(std::string_view service);
