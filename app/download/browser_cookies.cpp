/*
 * Keeps a plain copy of a QtWebEngine profile's cookies. The copy starts from the store file read
 * with ReadBrowserCookieStore. Added and Removed, connected to the store's signals, then replace,
 * append or erase records matched by name, path and domain without its leading dot. Clear drops a
 * site's cookies, or all of them, from the copy at once. It removes them from the store at once
 * too, or, before the store has woken, queues them in removals_ or removeAll_. A hidden page
 * loading about:blank wakes the store, and its first loadFinished sets awake_ and replays the
 * queue.
 */
#include "app/download/browser_cookies.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "login/browser_cookie_store.h"

namespace {

// An empty path becomes "/" and a session cookie gets expires 0. The domain is kept as the engine
// gives it, leading dot and all.
BrowserCookie Plain(const QNetworkCookie& cookie) {
  BrowserCookie plain;
  plain.domain = cookie.domain().toStdString();
  plain.path = cookie.path().isEmpty() ? "/" : cookie.path().toStdString();
  plain.secure = cookie.isSecure();
  plain.httpOnly = cookie.isHttpOnly();
  plain.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  plain.name = cookie.name().toStdString();
  plain.value = cookie.value().toStdString();
  return plain;
}

// The domain without its leading dot: the store and the engine name a
// cookie's domain with or without one.
std::string_view BareDomain(std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  return domain;
}

// Value, security and expiry are ignored, so a cookie set again with a new value matches its old
// record. ".a.com" and "a.com" also match.
bool SameCookie(const BrowserCookie& a, const BrowserCookie& b) {
  return a.name == b.name && a.path == b.path && BareDomain(a.domain) == BareDomain(b.domain);
}

}  // namespace

BrowserCookies::BrowserCookies(QWebEngineProfile* profile, const QString& profileFolder, QObject* parent)
    : QObject(parent), store_(profile->cookieStore()) {
  if (!profileFolder.isEmpty()) {
    const QByteArray path = QFile::encodeName(profileFolder + QString::fromLatin1(kBrowserCookieFile));
    std::string error;
    // When the file cannot be read, the copy starts empty, and the object still follows the
    // store's signals from then on.
    const std::optional<std::vector<BrowserCookie>> kept = ReadBrowserCookieStore(path.toStdString(), &error);
    if (kept) {
      cookies_ = *kept;
    } else {
      std::fprintf(stderr, "polvane: the browser's logins cannot be read: %s\n", error.c_str());
    }
  }
  connect(store_, &QWebEngineCookieStore::cookieAdded, this, &BrowserCookies::Added);
  connect(store_, &QWebEngineCookieStore::cookieRemoved, this, &BrowserCookies::Removed);
  // The store takes and reports changes only once a page has loaded
  // something.
  waker_ = new QWebEnginePage(profile, this);
  // Only the first load counts. A clear-all runs before the queued single removals, and the queue
  // is emptied so it never replays.
  connect(waker_, &QWebEnginePage::loadFinished, this, [this] {
    if (awake_) return;
    awake_ = true;
    if (removeAll_) store_->deleteAllCookies();
    for (const auto& [cookie, origin] : removals_) store_->deleteCookie(cookie, origin);
    removals_.clear();
  });
  waker_->setUrl(QUrl(QStringLiteral("about:blank")));
}

BrowserCookies::~BrowserCookies() { delete waker_; }

void BrowserCookies::Added(const QNetworkCookie& cookie) {
  BrowserCookie plain = Plain(cookie);
  auto same = std::find_if(cookies_.begin(), cookies_.end(),
                           [&plain](const BrowserCookie& kept) { return SameCookie(kept, plain); });
  // A replacement keeps the record's place in cookies_, while a new cookie goes to the end.
  if (same != cookies_.end()) {
    *same = std::move(plain);
  } else {
    cookies_.push_back(std::move(plain));
  }
}

void BrowserCookies::Removed(const QNetworkCookie& cookie) {
  const BrowserCookie plain = Plain(cookie);
  std::erase_if(cookies_, [&plain](const BrowserCookie& kept) { return SameCookie(kept, plain); });
}

void BrowserCookies::Clear(std::string_view site) {
  // An empty site means all cookies. Queued single removals are dropped, since the later
  // deleteAllCookies covers them.
  if (site.empty()) {
    if (awake_) {
      store_->deleteAllCookies();
    } else {
      removeAll_ = true;
      removals_.clear();
    }
    cookies_.clear();
    return;
  }
  for (const BrowserCookie& cookie : cookies_) {
    if (!CookieBelongsToSite(cookie, site)) continue;
    // The store removes a cookie by its name and an address it is sent to.
    const QString origin = QString::fromLatin1(cookie.secure ? "https://" : "http://") +
                           QString::fromStdString(std::string(BareDomain(cookie.domain))) +
                           QString::fromStdString(cookie.path);
    // The cookie handed to the store carries only the record's name, domain and path.
    QNetworkCookie named(QByteArray::fromStdString(cookie.name));
    named.setDomain(QString::fromStdString(cookie.domain));
    named.setPath(QString::fromStdString(cookie.path));
    if (awake_) {
      store_->deleteCookie(named, QUrl(origin));
    } else {
      removals_.emplace_back(named, QUrl(origin));
    }
  }
  // The copy is emptied at once rather than waiting for cookieRemoved, so cookies() shows the
  // clear even before the store wakes. Later cookieRemoved signals then find nothing to erase.
  std::erase_if(cookies_, [site](const BrowserCookie& cookie) { return CookieBelongsToSite(cookie, site); });
}
