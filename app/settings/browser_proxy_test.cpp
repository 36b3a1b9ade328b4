/*
 * Applies each kind of proxy setting in turn, reads back Qt's application proxy and whether Qt
 * uses the system configuration, and then restores the default setting.
 */
#include "app/settings/browser_proxy.h"

#include <gtest/gtest.h>

#include <QNetworkProxyFactory>
#include <vector>

namespace {

TEST(BrowserProxy, FollowsTheProxySetting) {
  struct Row {
    const char* name;
    ProxySetting setting;
    QNetworkProxy::ProxyType type;
    const char* host;
    int port;
    bool systemConfiguration;
  };
  ProxySetting none;
  none.mode = ProxyMode::kNone;
  // ProxySetting{} is the system's mode: it gives NoProxy with the system configuration switched
  // on.
  const std::vector<Row> rows = {
      {"none", none, QNetworkProxy::NoProxy, "", 0, false},
      {"the system's", ProxySetting{}, QNetworkProxy::NoProxy, "", 0, true},
      {"http", {ProxyMode::kAddress, "http", "proxy.lan", 3128, "ann", "pw"}, QNetworkProxy::HttpProxy, "proxy.lan",
       3128, false},
      {"socks5", {ProxyMode::kAddress, "socks5", "127.0.0.1", 1080, "", ""}, QNetworkProxy::Socks5Proxy, "127.0.0.1",
       1080, false},
      {"socks5h", {ProxyMode::kAddress, "socks5h", "h", 9050, "", ""}, QNetworkProxy::Socks5Proxy, "h", 9050, false},
      {"IPv6", {ProxyMode::kAddress, "http", "[::1]", 8080, "", ""}, QNetworkProxy::HttpProxy, "::1", 8080, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ApplyBrowserProxy(row.setting);
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    EXPECT_EQ(proxy.type(), row.type);
    EXPECT_EQ(QNetworkProxyFactory::usesSystemConfiguration(), row.systemConfiguration);
    // NoProxy carries no host, port or login, so only its type and the system flag are compared.
    if (row.type == QNetworkProxy::NoProxy) continue;
    EXPECT_EQ(proxy.hostName().toStdString(), row.host);
    EXPECT_EQ(proxy.port(), row.port);
    EXPECT_EQ(proxy.user().toStdString(), row.setting.user);
    EXPECT_EQ(proxy.password().toStdString(), row.setting.password);
  }
  // Leaves the process with the default, system, proxy for any later tests.
  ApplyBrowserProxy(ProxySetting{});
}

}  // namespace
