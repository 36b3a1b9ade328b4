/*
 * Turns the program's choices into QSettings keys and back, checks them, and derives the options
 * for the download queue, the analysis and the extractor's updates. Reading is forgiving: bad
 * numbers are bounded or defaulted, unknown words become defaults, and an unusable proxy address
 * falls back to the system's. Writing stores words for enums and removes keys that should not
 * linger. CheckProgramChoices reports the first problem in a fixed order, and ChoicesProblemText
 * gives its sentence, which is empty only for kNone.
 */
#include "app/settings/program_choices.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

#include "analysis/analysis_access.h"
#include "app/shell/program_settings.h"
#include "login/login_access.h"

namespace {

QString Key(const char* name) { return QString::fromLatin1(name); }

// Local and FromLocal convert through the system's 8-bit encoding, in which the folder path is
// kept. The other strings go through toStdString and fromStdString, which use UTF-8.
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Any other word reads as the system's, including the empty word of a missing key and an unknown
// word such as "pac".
ProxyMode ModeOfWord(const QString& word) {
  if (word == QLatin1String("none")) return ProxyMode::kNone;
  if (word == QLatin1String("address")) return ProxyMode::kAddress;
  return ProxyMode::kSystem;
}

}  // namespace

const char* ProxyModeWord(ProxyMode mode) {
  switch (mode) {
    case ProxyMode::kNone: return "none";
    case ProxyMode::kSystem: return "system";
    case ProxyMode::kAddress: return "address";
  }
  // Reached only for a value outside the enumerators, which is also written as the system's.
  return "system";
}

ProgramChoices ReadProgramChoices(const QSettings& settings) {
  ProgramChoices choices;
  choices.downloadFolder = Local(settings.value(Key(kDownloadFolderSetting)).toString());
  bool ok = false;
  // toInt clears ok for text such as "many", which gives the default 4. A number is clamped, so 99
  // becomes 16 and 0 becomes 1.
  const int connections = settings.value(Key(kConnectionsSetting), kDefaultConnections).toInt(&ok);
  choices.connections = ok ? std::clamp(connections, kFewestConnections, kMostConnections) : kDefaultConnections;
  // `ok` is reused here. A limit of -5 clamps to 0, which means no limit.
  const qlonglong limit = settings.value(Key(kSpeedLimitSetting), 0).toLongLong(&ok);
  choices.speedLimitKiB = ok ? std::clamp<std::int64_t>(limit, 0, kLargestSpeedLimitKiB) : 0;
  choices.proxy.mode = ModeOfWord(settings.value(Key(kProxyModeSetting)).toString());
  // The address fields are read only in address mode. An address with host "h" but no port reads
  // port 0, fails CheckProxySetting, and the whole proxy becomes ProxySetting{}, the system's.
  if (choices.proxy.mode == ProxyMode::kAddress) {
    choices.proxy.scheme = settings.value(Key(kProxySchemeSetting), QStringLiteral("http")).toString().toStdString();
    choices.proxy.host = settings.value(Key(kProxyHostSetting)).toString().toStdString();
    choices.proxy.port = settings.value(Key(kProxyPortSetting), 0).toInt();
    choices.proxy.user = settings.value(Key(kProxyUserSetting)).toString().toStdString();
    choices.proxy.password = settings.value(Key(kProxyPasswordSetting)).toString().toStdString();
    // An address that cannot be used is not used: the system's stands.
    if (CheckProxySetting(choices.proxy) != ProxyProblem::kNone) choices.proxy = ProxySetting{};
  }
  // An unknown word such as "8k" gives no value and falls back to kBest.
  choices.quality =
      QualityFromWord(settings.value(Key(kQualitySetting)).toString().toStdString()).value_or(StreamQuality::kBest);
  const std::string source = settings.value(Key(kLoginSourceSetting)).toString().toStdString();
  // An unknown source such as "opera" becomes kOwnBrowserSource.
  choices.loginSource = IsKnownLoginSource(source) ? source : std::string(kOwnBrowserSource);
  choices.watchClipboard = settings.value(Key(kWatchClipboardSetting), false).toBool();
  return choices;
}

void WriteProgramChoices(QSettings& settings, const ProgramChoices& choices) {
  // An empty folder is removed rather than stored, so it reads back as empty, which means the
  // Downloads folder.
  if (choices.downloadFolder.empty()) {
    settings.remove(Key(kDownloadFolderSetting));
  } else {
    settings.setValue(Key(kDownloadFolderSetting), FromLocal(choices.downloadFolder));
  }
  settings.setValue(Key(kConnectionsSetting), choices.connections);
  settings.setValue(Key(kSpeedLimitSetting), static_cast<qlonglong>(choices.speedLimitKiB));
  settings.setValue(Key(kProxyModeSetting), QString::fromLatin1(ProxyModeWord(choices.proxy.mode)));
  const bool address = choices.proxy.mode == ProxyMode::kAddress;
  // All five address keys are cleared first. Leaving address mode then forgets the host and login,
  // and an empty user or password cannot leave an older one behind.
  for (const char* key : {kProxySchemeSetting, kProxyHostSetting, kProxyPortSetting, kProxyUserSetting,
                          kProxyPasswordSetting}) {
    settings.remove(Key(key));
  }
  if (address) {
    settings.setValue(Key(kProxySchemeSetting), QString::fromStdString(choices.proxy.scheme));
    settings.setValue(Key(kProxyHostSetting), QString::fromStdString(choices.proxy.host));
    settings.setValue(Key(kProxyPortSetting), choices.proxy.port);
    if (!choices.proxy.user.empty()) {
      settings.setValue(Key(kProxyUserSetting), QString::fromStdString(choices.proxy.user));
    }
    if (!choices.proxy.password.empty()) {
      settings.setValue(Key(kProxyPasswordSetting), QString::fromStdString(choices.proxy.password));
    }
  }
  settings.setValue(Key(kQualitySetting), QString::fromUtf8(QualityWord(choices.quality)));
  settings.setValue(Key(kLoginSourceSetting), QString::fromStdString(choices.loginSource));
  settings.setValue(Key(kWatchClipboardSetting), choices.watchClipboard);
}

// The checks run in this order, and the first failure is returned: connections, speed limit,
// proxy, login source, folder. A null folderExists or an empty folder skips the folder check.
ChoicesProblem CheckProgramChoices(const ProgramChoices& choices, bool (*folderExists)(const std::string& path)) {
  if (choices.connections < kFewestConnections || choices.connections > kMostConnections) {
    return ChoicesProblem::kConnections;
  }
  if (choices.speedLimitKiB < 0 || choices.speedLimitKiB > kLargestSpeedLimitKiB) return ChoicesProblem::kSpeedLimit;
  switch (CheckProxySetting(choices.proxy)) {
    case ProxyProblem::kNone: break;
    case ProxyProblem::kScheme: return ChoicesProblem::kProxyScheme;
    case ProxyProblem::kHost: return ChoicesProblem::kProxyHost;
    case ProxyProblem::kPort: return ChoicesProblem::kProxyPort;
    case ProxyProblem::kLogin: return ChoicesProblem::kProxyLogin;
  }
  if (!IsKnownLoginSource(choices.loginSource)) return ChoicesProblem::kLoginSource;
  if (!choices.downloadFolder.empty() && folderExists != nullptr && !folderExists(choices.downloadFolder)) {
    return ChoicesProblem::kFolder;
  }
  return ChoicesProblem::kNone;
}

const char* ChoicesProblemText(ChoicesProblem problem) {
  switch (problem) {
    // The empty text is what marks "no problem"; every other case has a sentence.
    case ChoicesProblem::kNone: return "";
    case ChoicesProblem::kConnections: return "每个服务器的连接数须在 1 到 16 之间。";
    case ChoicesProblem::kSpeedLimit: return "限速须是 0（不限速）或正的 KiB/s 数。";
    case ChoicesProblem::kProxyScheme: return "代理类型须是 HTTP、HTTPS 或 SOCKS5。";
    case ChoicesProblem::kProxyHost:
      return "请填写代理服务器的主机名或 IP 地址（不带 http:// 等前缀，不含空格）。";
    case ChoicesProblem::kProxyPort: return "代理端口须是 1 到 65535 之间的数。";
    case ChoicesProblem::kProxyLogin: return "有代理密码时须填写用户名；用户名和密码里不能有换行。";
    case ChoicesProblem::kLoginSource: return "请选择登录信息的来源。";
    case ChoicesProblem::kFolder: return "下载文件夹不存在，请选一个已有的文件夹。";
  }
  return "";
}

QueueOptions QueueOptionsOf(const ProgramChoices& choices, QueueOptions base) {
  // A queue's files mostly come from the one host of the page: the
  // connections per server bound both the queue and each file.
  base.connections = std::clamp(choices.connections, kFewestConnections, kMostConnections);
  // Each file may use as many ranges as the queue has connections.
  base.rangesPerItem = base.connections;
  // Converts KiB/s to bytes per second: 1024 KiB/s gives 1048576. The largest limit, 10 << 20
  // KiB/s, gives 10 << 30, well inside int64.
  base.bytesPerSecond = std::clamp<std::int64_t>(choices.speedLimitKiB, 0, kLargestSpeedLimitKiB) * 1024;
  base.proxy = choices.proxy;
  return base;
}

std::string AnalysisProxyOf(const ProgramChoices& choices) {
  if (choices.proxy.mode == ProxyMode::kNone) return std::string(kDirectProxy);
  return ProxyAddressText(choices.proxy, true);
}

std::string UpdateProxyOf(const ProgramChoices& choices, const char* (*environment)(const char* name)) {
  // None and an address both go to ProxyAddressText; for none the tests expect an empty text.
  if (choices.proxy.mode != ProxyMode::kSystem) return ProxyAddressText(choices.proxy, true);
  // Only the https and all-protocol variables count, in this order. So https_proxy wins over
  // all_proxy, http_proxy is never read, and an empty value is skipped like an unset one.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = environment(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string proxy(value);
    return proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
  }
  return std::string();
}

void SetUpdateProxy(const ProgramChoices& choices) {
  // The lambda captures nothing, so it converts to the plain function pointer that UpdateProxyOf
  // takes.
  const std::string proxy = UpdateProxyOf(choices, [](const char* name) -> const char* { return std::getenv(name); });
  // The variable is removed rather than set empty, so a proxy from an earlier call does not stay
  // in the environment of processes started later.
  if (proxy.empty()) {
    ::unsetenv("POLVANE_UPDATE_PROXY");
  } else {
    ::setenv("POLVANE_UPDATE_PROXY", proxy.c_str(), 1);
  }
}
