/*
 * Tests ProgramChoices from end to end. It reads each setting from a fresh INI file, with defaults
 * and bounds for bad values, and checks that what is written reads back the same. It also checks
 * that the first problem is found and that the queue options, the analysis proxy and the update
 * proxy are derived correctly. Each table row runs under SCOPED_TRACE, so a failure names its row.
 * The update proxy test passes its own environment lookup, so the process environment is never
 * read or changed.
 */
#include "app/settings/program_choices.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "app/shell/program_settings.h"

namespace {

// A settings file of its own in a fresh folder.
class ChoicesFile {
 public:
  // folder_ is declared before settings_. The temporary folder therefore exists when the file path
  // is built, and it is removed only after settings_ is destroyed.
  ChoicesFile() : settings_(folder_.filePath(QStringLiteral("polvane.conf")), QSettings::IniFormat) {}
  QSettings& settings() { return settings_; }

 private:
  QTemporaryDir folder_;
  QSettings settings_;
};

// Folder checks that accept every path or none.
bool AnyFolder(const std::string&) { return true; }
bool NoFolder(const std::string&) { return false; }

// Default choices with only the proxy changed.
ProgramChoices WithProxy(ProxySetting proxy) {
  ProgramChoices choices;
  choices.proxy = std::move(proxy);
  return choices;
}

TEST(ProgramChoices, ReadsDefaultsAndBoundsWhatWasKept) {
  struct Row {
    const char* name;
    std::function<void(QSettings&)> keep;
    // `expect` starts from a default-constructed ProgramChoices, so a row states only what
    // differs, and an empty lambda means the defaults are expected.
    std::function<void(ProgramChoices&)> expect;  // changes from the defaults
  };
  const std::vector<Row> rows = {
      {"nothing kept", [](QSettings&) {}, [](ProgramChoices&) {}},
      {"connections", [](QSettings& s) { s.setValue(kConnectionsSetting, 9); }, [](ProgramChoices& c) { c.connections = 9; }},
      {"too many connections", [](QSettings& s) { s.setValue(kConnectionsSetting, 99); },
       [](ProgramChoices& c) { c.connections = 16; }},
      {"no connections", [](QSettings& s) { s.setValue(kConnectionsSetting, 0); }, [](ProgramChoices& c) { c.connections = 1; }},
      {"connections not a number", [](QSettings& s) { s.setValue(kConnectionsSetting, "many"); }, [](ProgramChoices&) {}},
      {"a speed limit", [](QSettings& s) { s.setValue(kSpeedLimitSetting, 1024); },
       [](ProgramChoices& c) { c.speedLimitKiB = 1024; }},
      {"a negative speed limit", [](QSettings& s) { s.setValue(kSpeedLimitSetting, -5); }, [](ProgramChoices&) {}},
      {"no proxy", [](QSettings& s) { s.setValue(kProxyModeSetting, "none"); },
       [](ProgramChoices& c) { c.proxy.mode = ProxyMode::kNone; }},
      {"an unknown proxy mode", [](QSettings& s) { s.setValue(kProxyModeSetting, "pac"); }, [](ProgramChoices&) {}},
      {"a proxy address",
       [](QSettings& s) {
         s.setValue(kProxyModeSetting, "address");
         s.setValue(kProxySchemeSetting, "socks5");
         s.setValue(kProxyHostSetting, "127.0.0.1");
         s.setValue(kProxyPortSetting, 1080);
         s.setValue(kProxyUserSetting, "ann");
         s.setValue(kProxyPasswordSetting, "pw");
       },
       [](ProgramChoices& c) { c.proxy = {ProxyMode::kAddress, "socks5", "127.0.0.1", 1080, "ann", "pw"}; }},
      {"a proxy address without a port: the system's",
       [](QSettings& s) {
         // With no scheme kept, http is read, and the missing port reads as 0. CheckProxySetting
         // refuses that, so the whole proxy falls back to the system's.
         s.setValue(kProxyModeSetting, "address");
         s.setValue(kProxyHostSetting, "h");
       },
       [](ProgramChoices&) {}},
      {"a quality", [](QSettings& s) { s.setValue(kQualitySetting, "720"); },
       [](ProgramChoices& c) { c.quality = StreamQuality::k720; }},
      {"an unknown quality", [](QSettings& s) { s.setValue(kQualitySetting, "8k"); }, [](ProgramChoices&) {}},
      {"a login source", [](QSettings& s) { s.setValue(kLoginSourceSetting, "firefox"); },
       [](ProgramChoices& c) { c.loginSource = "firefox"; }},
      {"an unknown login source", [](QSettings& s) { s.setValue(kLoginSourceSetting, "opera"); }, [](ProgramChoices&) {}},
      {"the clipboard watch", [](QSettings& s) { s.setValue(kWatchClipboardSetting, true); },
       [](ProgramChoices& c) { c.watchClipboard = true; }},
      {"a folder", [](QSettings& s) { s.setValue(kDownloadFolderSetting, "/srv/videos"); },
       [](ProgramChoices& c) { c.downloadFolder = "/srv/videos"; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh file for each row, so no row's keys leak into the next.
    ChoicesFile file;
    row.keep(file.settings());
    ProgramChoices expected;
    row.expect(expected);
    EXPECT_EQ(ReadProgramChoices(file.settings()), expected);
  }
}

TEST(ProgramChoices, WhatIsWrittenReadsBackTheSame) {
  ProgramChoices full;
  // The non-ASCII folder goes through the local encoding both when written and when read. The
  // password holds ':' and '@' to show that it is kept as it is in the settings.
  full.downloadFolder = "/tmp/下载";
  full.connections = 16;
  full.speedLimitKiB = 512;
  full.proxy = {ProxyMode::kAddress, "https", "proxy.lan", 443, "ann", "p:w@d"};
  full.quality = StreamQuality::kAudio;
  full.loginSource = "none";
  full.watchClipboard = true;
  ChoicesFile file;
  WriteProgramChoices(file.settings(), full);
  EXPECT_EQ(ReadProgramChoices(file.settings()), full);
  // Leaving the proxy address behind forgets its login.
  ProgramChoices plain = full;
  // Writing the system's proxy over the same file must remove the stored address and password
  // keys, not just change the mode.
  plain.proxy = ProxySetting{};
  WriteProgramChoices(file.settings(), plain);
  EXPECT_EQ(ReadProgramChoices(file.settings()), plain);
  EXPECT_FALSE(file.settings().contains(kProxyPasswordSetting));
  EXPECT_FALSE(file.settings().contains(kProxyHostSetting));
}

TEST(ProgramChoices, FindsTheFirstProblem) {
  struct Row {
    const char* name;
    ProgramChoices choices;
    bool (*folderExists)(const std::string&);
    ChoicesProblem problem;
  };
  ProgramChoices many;
  many.connections = 17;
  ProgramChoices none;
  none.connections = 0;
  ProgramChoices negative;
  negative.speedLimitKiB = -1;
  ProgramChoices huge;
  huge.speedLimitKiB = kLargestSpeedLimitKiB + 1;
  ProgramChoices source;
  source.loginSource = "netscape";
  ProgramChoices folder;
  folder.downloadFolder = "/no/such/folder";
  // The defaults pass even with NoFolder, because their empty folder is never checked. The proxy
  // rows cover each ProxyProblem that CheckProgramChoices maps: a missing host, a host with a
  // scheme, port 0, and a password without a user.
  const std::vector<Row> rows = {
      {"the defaults", ProgramChoices{}, NoFolder, ChoicesProblem::kNone},
      {"17 connections", many, AnyFolder, ChoicesProblem::kConnections},
      {"no connection", none, AnyFolder, ChoicesProblem::kConnections},
      {"a negative limit", negative, AnyFolder, ChoicesProblem::kSpeedLimit},
      {"too large a limit", huge, AnyFolder, ChoicesProblem::kSpeedLimit},
      {"no proxy host", WithProxy({ProxyMode::kAddress, "http", "", 8080, "", ""}), AnyFolder,
       ChoicesProblem::kProxyHost},
      {"a proxy host with a scheme", WithProxy({ProxyMode::kAddress, "http", "http://h", 8080, "", ""}), AnyFolder,
       ChoicesProblem::kProxyHost},
      {"no proxy port", WithProxy({ProxyMode::kAddress, "http", "h", 0, "", ""}), AnyFolder,
       ChoicesProblem::kProxyPort},
      {"a password without a user", WithProxy({ProxyMode::kAddress, "http", "h", 1, "", "pw"}), AnyFolder,
       ChoicesProblem::kProxyLogin},
      {"a good proxy", WithProxy({ProxyMode::kAddress, "socks5", "h", 1080, "u", "pw"}), AnyFolder,
       ChoicesProblem::kNone},
      {"an unknown login source", source, AnyFolder, ChoicesProblem::kLoginSource},
      {"a folder that is not there", folder, NoFolder, ChoicesProblem::kFolder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CheckProgramChoices(row.choices, row.folderExists), row.problem);
    // The sentence is empty for kNone and for no other problem.
    EXPECT_EQ(*ChoicesProblemText(row.problem) == '\0', row.problem == ChoicesProblem::kNone);
  }
}

TEST(ProgramChoices, BecomeWhatTheQueueAndTheAnalysisTake) {
  struct Row {
    const char* name;
    ProgramChoices choices;
    int connections;
    std::int64_t bytesPerSecond;
    const char* analysisProxy;
  };
  ProgramChoices fast;
  fast.connections = 16;
  fast.speedLimitKiB = 1024;
  // 16 connections at 1024 KiB/s expect 1 << 20 bytes per second. No proxy expects the analysis
  // proxy "direct", and a login's space and '@' come out as %20 and %40.
  const std::vector<Row> rows = {
      {"the defaults", ProgramChoices{}, 4, 0, ""},
      {"16 connections at 1 MiB/s", fast, 16, 1 << 20, ""},
      {"no proxy: the analysis goes direct", WithProxy({ProxyMode::kNone, "", "", 0, "", ""}), 4, 0, "direct"},
      {"a proxy with a login", WithProxy({ProxyMode::kAddress, "http", "h", 3128, "a b", "c@d"}), 4, 0,
       "http://a%20b:c%40d@h:3128"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QueueOptions base;
    // `tries` is set in base to show that QueueOptionsOf keeps the fields of base that the choices
    // do not set.
    base.tries = 2;
    const QueueOptions options = QueueOptionsOf(row.choices, base);
    EXPECT_EQ(options.connections, row.connections);
    EXPECT_EQ(options.rangesPerItem, row.connections);
    EXPECT_EQ(options.bytesPerSecond, row.bytesPerSecond);
    EXPECT_EQ(options.proxy, row.choices.proxy);
    EXPECT_EQ(options.tries, 2);
    EXPECT_EQ(AnalysisProxyOf(row.choices), row.analysisProxy);
  }
}

TEST(ProgramChoices, GiveTheUpdatesTheirProxy) {
  struct Row {
    const char* name;
    ProxySetting proxy;
    std::vector<std::pair<const char*, const char*>> environment;
    const char* updateProxy;
  };
  ProxySetting none;
  none.mode = ProxyMode::kNone;
  const std::vector<Row> rows = {
      {"none, whatever the environment says", none, {{"https_proxy", "http://e:1"}}, ""},
      {"an address with its login", {ProxyMode::kAddress, "socks5", "h", 1080, "u", "p"}, {}, "socks5://u:p@h:1080"},
      {"the system's, with nothing set", ProxySetting{}, {}, ""},
      {"the system's https_proxy", ProxySetting{}, {{"https_proxy", "http://e:1"}, {"all_proxy", "http://a:2"}},
       "http://e:1"},
      {"the system's HTTPS_PROXY without a scheme", ProxySetting{}, {{"HTTPS_PROXY", "e:3"}}, "http://e:3"},
      {"the system's all_proxy", ProxySetting{}, {{"http_proxy", "http://x:9"}, {"all_proxy", "socks5://a:2"}},
       "socks5://a:2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The lookup must be a captureless lambda to convert to the function pointer UpdateProxyOf
    // takes. It therefore reads the row's variables through this static pointer, which is set anew
    // for each row.
    static const std::vector<std::pair<const char*, const char*>>* variables = nullptr;
    variables = &row.environment;
    const auto lookup = [](const char* name) -> const char* {
      for (const auto& [key, value] : *variables) {
        if (std::string_view(key) == name) return value;
      }
      return nullptr;
    };
    ProgramChoices choices;
    choices.proxy = row.proxy;
    EXPECT_EQ(UpdateProxyOf(choices, lookup), row.updateProxy);
  }
}

}  // namespace
