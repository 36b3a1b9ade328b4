/*
 * Turns a login source into what an analysis carries: nothing, the name of another browser for the
 * extractor, or a private cookie file holding the program's own browser cookies for the page's
 * site. The file is kept in the returned PreparedLogin, so it lasts as long as that object does.
 */
#include "login/login_access.h"

#include <optional>

#include "login/netscape_cookies.h"

namespace {

constexpr std::string_view kOtherBrowsers[] = {"firefox", "chrome", "chromium", "edge"};

}  // namespace

bool IsKnownLoginSource(std::string_view source) {
  if (source == kOwnBrowserSource || source == kNoLoginSource) return true;
  for (std::string_view browser : kOtherBrowsers) {
    if (source == browser) return true;
  }
  return false;
}

PreparedLogin PrepareLogin(std::string_view source, std::string_view address,
                           const std::vector<BrowserCookie>* browserCookies, std::int64_t now,
                           const std::string& folder) {
  PreparedLogin login;
  // An unknown source gets the same empty login as "none", with no problem set.
  if (source == kNoLoginSource || !IsKnownLoginSource(source)) return login;
  if (source != kOwnBrowserSource) {
    login.access.cookiesFromBrowser = std::string(source);
    return login;
  }
  if (browserCookies == nullptr) return login;
  const std::vector<BrowserCookie> site = SiteCookies(*browserCookies, SiteOfAddress(address), now);
  if (site.empty()) return login;
  const std::optional<std::string> text = NetscapeCookieText(site, &login.problem);
  if (!text) return login;
  login.file = CookieFile::Write(folder, *text, &login.problem);
  // The access names the file only once it is written, so a failure leaves cookieFile empty and
  // the reason in problem.
  if (login.file != nullptr) login.access.cookieFile = login.file->path();
  return login;
}
