// What "设置…" holds, apart from any window: read from and written to the
// program's settings, checked, and turned into what the download queue, the
// analysis and the browser window take. The download folder and the
// clipboard watch are the same values the queue command and the main window
// keep; the default quality is the "清晰度" box's.
#pragma once

#include <QSettings>
#include <cstdint>
#include <string>

#include "queue/download_queue.h"
#include "queue/proxy_setting.h"
#include "streams/stream_quality.h"

inline constexpr int kFewestConnections = 1;
inline constexpr int kMostConnections = 16;
inline constexpr int kDefaultConnections = 4;
// The largest speed limit the dialog takes, in KiB/s (about 10 GiB/s).
inline constexpr std::int64_t kLargestSpeedLimitKiB = std::int64_t{10} << 20;

struct ProgramChoices {
  std::string downloadFolder;  // in the system's encoding; empty: the user's Downloads folder
  int connections = kDefaultConnections;  // per server, 1-16
  std::int64_t speedLimitKiB = 0;         // KiB/s for the whole queue; 0: none
  ProxySetting proxy;                     // the system's unless chosen
  StreamQuality quality = StreamQuality::kBest;
  std::string loginSource = "polvane";    // polvane, firefox, chrome, chromium, edge or none
  bool watchClipboard = false;

  bool operator==(const ProgramChoices&) const = default;
};

// Why choices cannot be kept; the first problem found.
enum class ChoicesProblem {
  kNone,
  kConnections,   // outside 1-16
  kSpeedLimit,    // below 0 or above kLargestSpeedLimitKiB
  kProxyScheme,
  kProxyHost,
  kProxyPort,
  kProxyLogin,
  kLoginSource,   // not one of the known sources
  kFolder,        // the download folder is not a folder that exists
};

// The choices kept in `settings`; a missing or unreadable value reads as its
// default, a number out of bounds as the nearest bound.
ProgramChoices ReadProgramChoices(const QSettings& settings);

// Keeps `choices` in `settings` (the password only with a proxy address;
// otherwise it is removed). Nothing is checked here.
void WriteProgramChoices(QSettings& settings, const ProgramChoices& choices);

// The first problem of `choices`; `folderExists` says whether a path names a
// folder (the download folder may be empty).
ChoicesProblem CheckProgramChoices(const ProgramChoices& choices, bool (*folderExists)(const std::string& path));

// The Chinese sentence for a problem, for the dialog.
const char* ChoicesProblemText(ChoicesProblem problem);

// `base` with the choices' connections (at once, and for one file), speed
// limit (bytes per second) and proxy.
QueueOptions QueueOptionsOf(const ProgramChoices& choices, QueueOptions base = {});

// The proxy address the analysis carries to the service (AnalysisAccess::proxy,
// login included); kDirectProxy for none; empty for the system's: the
// extractor reads the environment itself.
std::string AnalysisProxyOf(const ProgramChoices& choices);

// The proxy of the extractor's updates, for polvane-service's
// POLVANE_UPDATE_PROXY: the chosen address (login included); with the
// system's, what curl would take for an https address from `environment`
// (https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY, the first set; "http://"
// added when it names no scheme); empty for none.
std::string UpdateProxyOf(const ProgramChoices& choices, const char* (*environment)(const char* name));

// Puts UpdateProxyOf (with the process's environment) into this process's
// POLVANE_UPDATE_PROXY, or removes it, so that the service the program
// starts and "更新解析器" update through the proxy.
void SetUpdateProxy(const ProgramChoices& choices);

// The words kept for each proxy mode: "none", "system", "address".
const char* ProxyModeWord(ProxyMode mode);
