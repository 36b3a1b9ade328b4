// Keeps the login an analysis carried to the hosts it belongs to: the Cookie
// line the extractor gave each thing to download is cut down to the cookies
// that every address of it (the file, its fragments, its playlist) may carry.
#pragma once

#include <vector>

#include "analysis/netscape_cookies.h"
#include "extractor/extractor_json.h"

// For each item with a Cookie line: a cookie of the login (`login`, by name
// and value) stays when each of the item's addresses may carry it (its host
// is the cookie's domain, or under it when the cookie is shared with
// subdomains; the path lies under the cookie's; https when the cookie is
// secure; not expired at `now`, seconds since 1970). A cookie not of the
// login (one the site set while the extractor read it, which the extractor
// gave for the item's own address) stays only when every address is on that
// address's host. A line left empty is removed.
void KeepLoginWhereItBelongs(std::vector<MediaItem>& items, const std::vector<NetscapeCookie>& login, long long now);
