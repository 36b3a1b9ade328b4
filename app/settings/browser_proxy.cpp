#include "app/settings/browser_proxy.h"

#include <QNetworkProxyFactory>

QNetworkProxy BrowserProxyOf(const ProxySetting& setting) {
  if (setting.mode != ProxyMode::kAddress) return QNetworkProxy(QNetworkProxy::NoProxy);
  const bool socks = setting.scheme == "socks5" || setting.scheme == "socks5h";
  QString host = QString::fromStdString(setting.host);
  // Qt takes an IPv6 address without its brackets.
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  return QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, host,
                       static_cast<quint16>(setting.port), QString::fromStdString(setting.user),
                       QString::fromStdString(setting.password));
}

void ApplyBrowserProxy(const ProxySetting& setting) {
  // Setting the application proxy ends the system's configuration: it comes first.
  QNetworkProxy::setApplicationProxy(BrowserProxyOf(setting));
  QNetworkProxyFactory::setUseSystemConfiguration(setting.mode == ProxyMode::kSystem);
}
