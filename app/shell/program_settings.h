// What the program keeps for the next start (the chosen quality, the download
// folder, the analysed addresses, the clipboard watch, what "设置…" holds), in one file:
// $XDG_CONFIG_HOME/polvane/polvane.conf, by default ~/.config/polvane/polvane.conf.
#pragma once

#include <QSettings>

// The program's kept settings; a value that was never set reads as its default.
QSettings ProgramSettings();

// Makes the settings' file readable by the user alone (0600, its folder 0700),
// once it holds a login; later saves keep the file's mode. False when the
// file or folder could not be changed.
bool KeepSettingsPrivate();

// The names of the kept values.
inline constexpr const char* kQualitySetting = "quality";
inline constexpr const char* kDownloadFolderSetting = "downloadFolder";
inline constexpr const char* kAddressHistorySetting = "addressHistory";
inline constexpr const char* kWatchClipboardSetting = "watchClipboard";
// Where analyses take the login from: "polvane" (the program's own browser,
// the default), "firefox", "chrome", "chromium", "edge" or "none".
inline constexpr const char* kLoginSourceSetting = "loginSource";
// "设置…": the queue's connections per server (1-16, default 4) and its
// speed limit for all connections together in KiB/s (0, the default: none).
inline constexpr const char* kConnectionsSetting = "connections";
inline constexpr const char* kSpeedLimitSetting = "speedLimitKiB";
// The proxy for everything that leaves the program: "proxy/mode" is "none",
// "system" (the default: the environment's variables) or "address", with
// "proxy/scheme" (http, https, socks5), "proxy/host", "proxy/port" and the
// optional "proxy/user" and "proxy/password".
inline constexpr const char* kProxyModeSetting = "proxy/mode";
inline constexpr const char* kProxySchemeSetting = "proxy/scheme";
inline constexpr const char* kProxyHostSetting = "proxy/host";
inline constexpr const char* kProxyPortSetting = "proxy/port";
inline constexpr const char* kProxyUserSetting = "proxy/user";
inline constexpr const char* kProxyPasswordSetting = "proxy/password";
