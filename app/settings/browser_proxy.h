// The proxy of the browser window. Its engine takes no proxy of its own: it
// follows Qt's application proxy (type, host and port only) or, when Qt is
// told to use the system's configuration, the system's (on Linux the
// http_proxy, https_proxy, all_proxy and no_proxy variables). The login is
// given when the proxy asks for it (ProxyLoginFor).
#pragma once

#include <QNetworkProxy>

#include "queue/proxy_setting.h"

// The application proxy for `setting`: NoProxy for none and for the system's
// (which Qt's system configuration stands for), Socks5Proxy for socks5 and
// socks5h, HttpProxy for http and https (the engine speaks to no proxy over
// TLS: an https proxy then refuses it rather than being passed by), with the
// login.
QNetworkProxy BrowserProxyOf(const ProxySetting& setting);

// Makes `setting` the proxy of the browser window and of everything else of
// the program that goes through Qt's network. Takes effect for the browser's
// next connection.
void ApplyBrowserProxy(const ProxySetting& setting);
