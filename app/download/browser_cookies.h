// What the browser's profile holds of cookies, kept as plain records for the
// program: what its store on disk held when the browser started, followed by
// every cookie the engine has set or removed since (the engine writes them
// to the disk only now and then).
#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QUrl>
#include <utility>
#include <string_view>
#include <vector>

#include "login/site_cookies.h"

class QWebEngineCookieStore;
class QWebEnginePage;
class QWebEngineProfile;

class BrowserCookies : public QObject {
  Q_OBJECT

 public:
  // Follows the cookies of `profile` (not owned; it must outlive this
  // object), starting from its store on disk in `profileFolder` (none for a
  // profile that keeps nothing). Must be made before the profile's first
  // page: it wakes the profile's cookie store with a blank page of its own,
  // which goes with this object.
  BrowserCookies(QWebEngineProfile* profile, const QString& profileFolder, QObject* parent = nullptr);
  ~BrowserCookies() override;

  const std::vector<BrowserCookie>& cookies() const { return cookies_; }
  // True once the store has woken and taken the removals asked before.
  bool awake() const { return awake_; }

  // Removes the cookies of `site` (see SiteOfHost) and its subdomains from
  // the store and from this copy; every cookie when `site` is empty.
  void Clear(std::string_view site);

 private:
  void Added(const QNetworkCookie& cookie);
  void Removed(const QNetworkCookie& cookie);

  QWebEngineCookieStore* store_;
  QWebEnginePage* waker_;
  // The store takes removals only once it has woken: until then they wait.
  bool awake_ = false;
  std::vector<std::pair<QNetworkCookie, QUrl>> removals_;
  bool removeAll_ = false;
  std::vector<BrowserCookie> cookies_;
};
