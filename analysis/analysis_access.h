// What an analysis carries to the service beside the address and the quality:
// the user's login for the page's site and the proxy the extractor must go
// through. Empty fields carry nothing.
#pragma once

#include <string>
#include <string_view>

// The proxy word for an analysis that goes direct, whatever proxy variables
// the service's environment holds.
inline constexpr std::string_view kDirectProxy = "direct";

struct AnalysisAccess {
  // A Netscape cookie file of the page's site (the registrable domain and its
  // subdomains), private to the user; its cookies go with the request.
  std::string cookieFile;
  // BROWSER[:PROFILE]: the extractor reads the login from that browser itself.
  std::string cookiesFromBrowser;
  // scheme://[user:password@]host:port the extractor and the service's own
  // fetches for this analysis go through; kDirectProxy: none at all; empty:
  // as the service's environment says.
  std::string proxy;

  bool empty() const { return cookieFile.empty() && cookiesFromBrowser.empty() && proxy.empty(); }
};
