// What the program keeps for the next start (the chosen quality, the download
// folder, the analysed addresses, the clipboard watch), in one file:
// $XDG_CONFIG_HOME/polvane/polvane.conf, by default ~/.config/polvane/polvane.conf.
#pragma once

#include <QSettings>

// The program's kept settings; a value that was never set reads as its default.
QSettings ProgramSettings();

// The names of the kept values.
inline constexpr const char* kQualitySetting = "quality";
inline constexpr const char* kDownloadFolderSetting = "downloadFolder";
inline constexpr const char* kAddressHistorySetting = "addressHistory";
inline constexpr const char* kWatchClipboardSetting = "watchClipboard";
// Where analyses take the login from: "polvane" (the program's own browser,
// the default), "firefox", "chrome", "chromium", "edge" or "none".
inline constexpr const char* kLoginSourceSetting = "loginSource";
