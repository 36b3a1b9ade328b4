/*
 * Tests the settings dialog through its accessors. The tests check that it shows a full set of
 * choices and gives them back unchanged, and that accept() keeps it open with the right message
 * for each bad field and closes for good ones. A kept proxy login must leave the settings file and
 * its folder readable by the user only.
 */
#include "app/settings/settings_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "app/shell/program_settings.h"

namespace {

TEST(SettingsDialog, ShowsTheChoicesAndGivesThemBack) {
  QTemporaryDir folder;
  ProgramChoices choices;
  choices.downloadFolder = folder.path().toStdString();
  choices.connections = 8;
  choices.speedLimitKiB = 256;
  // Every proxy field is filled, so the round trip at the end covers host, port and login.
  choices.proxy = {ProxyMode::kAddress, "socks5", "127.0.0.1", 1080, "ann", "pw"};
  choices.quality = StreamQuality::k480;
  choices.loginSource = "chromium";
  choices.watchClipboard = true;
  SettingsDialog dialog(choices);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置"));
  EXPECT_EQ(dialog.connectionsBox()->value(), 8);
  // The spin box's text includes its suffix.
  EXPECT_EQ(dialog.speedLimitBox()->text(), QStringLiteral("256 KiB/s"));
  EXPECT_EQ(dialog.proxyModeBox()->currentText(), QStringLiteral("SOCKS5 代理"));
  EXPECT_EQ(dialog.proxyPasswordBox()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.qualityBox()->currentText(), QStringLiteral("480p"));
  EXPECT_EQ(dialog.loginSourceBox()->currentText(), QStringLiteral("Chromium"));
  EXPECT_TRUE(dialog.watchClipboardBox()->isChecked());
  // Each field must read back equal; the folder is a real temporary directory, so the path
  // survives unchanged.
  EXPECT_EQ(dialog.Choices(), choices);
  QStringList sources;
  for (int i = 0; i < dialog.loginSourceBox()->count(); ++i) sources << dialog.loginSourceBox()->itemText(i);
  EXPECT_EQ(sources, QStringList({QStringLiteral("Polvane 浏览器"), QStringLiteral("Firefox"), QStringLiteral("Chrome"),
                                  QStringLiteral("Chromium"), QStringLiteral("Edge"), QStringLiteral("不使用")}));
  // No limit reads as words, and the proxy's fields wait for an address.
  dialog.speedLimitBox()->setValue(0);
  EXPECT_EQ(dialog.speedLimitBox()->text(), QStringLiteral("不限速"));
  // Row 1 is the system proxy, which takes no address.
  dialog.proxyModeBox()->setCurrentIndex(1);
  EXPECT_FALSE(dialog.proxyHostBox()->isEnabled());
  EXPECT_EQ(dialog.Choices().proxy, ProxySetting{});
  EXPECT_EQ(dialog.connectionsBox()->minimum(), 1);
  EXPECT_EQ(dialog.connectionsBox()->maximum(), 16);
}

TEST(SettingsDialog, StaysOpenAndSaysWhatIsWrong) {
  // Each row changes a fresh dialog and names the message accept() must show.
  struct Row {
    const char* name;
    std::function<void(SettingsDialog&)> change;
    const char* problem;  // empty: accepted
  };
  const std::vector<Row> rows = {
      {"unchanged", [](SettingsDialog&) {}, ""},
      {"no proxy host",
       [](SettingsDialog& d) {
         // Row 2 is the HTTP proxy; rows 3 and 4 below are HTTPS and SOCKS5.
         d.proxyModeBox()->setCurrentIndex(2);
         d.proxyPortBox()->setText(QStringLiteral("8080"));
       },
       "请填写代理服务器的主机名或 IP 地址（不带 http:// 等前缀，不含空格）。"},
      {"a port that is not a number",
       [](SettingsDialog& d) {
         d.proxyModeBox()->setCurrentIndex(2);
         d.proxyHostBox()->setText(QStringLiteral("proxy.lan"));
         // Choices() turns this text into port 0, which the check rejects.
         d.proxyPortBox()->setText(QStringLiteral("80a"));
       },
       "代理端口须是 1 到 65535 之间的数。"},
      {"a port too large",
       [](SettingsDialog& d) {
         d.proxyModeBox()->setCurrentIndex(4);
         d.proxyHostBox()->setText(QStringLiteral("proxy.lan"));
         // Parses as a number but lies above 65535.
         d.proxyPortBox()->setText(QStringLiteral("70000"));
       },
       "代理端口须是 1 到 65535 之间的数。"},
      {"a password without a user",
       [](SettingsDialog& d) {
         d.proxyModeBox()->setCurrentIndex(3);
         d.proxyHostBox()->setText(QStringLiteral("proxy.lan"));
         d.proxyPortBox()->setText(QStringLiteral("443"));
         d.proxyPasswordBox()->setText(QStringLiteral("pw"));
       },
       "有代理密码时须填写用户名；用户名和密码里不能有换行。"},
      {"a folder that is not there",
       [](SettingsDialog& d) { d.folderBox()->setText(QStringLiteral("/no/such/folder")); },
       "下载文件夹不存在，请选一个已有的文件夹。"},
      {"a complete proxy",
       [](SettingsDialog& d) {
         d.proxyModeBox()->setCurrentIndex(2);
         // Choices() trims the spaces, so this host is accepted.
         d.proxyHostBox()->setText(QStringLiteral(" proxy.lan "));
         d.proxyPortBox()->setText(QStringLiteral("3128"));
       },
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from default choices, which the "unchanged" row expects to pass the check.
    SettingsDialog dialog{ProgramChoices{}};
    // Shown first, so that a closing accept() is seen as the dialog hiding.
    dialog.show();
    row.change(dialog);
    dialog.accept();
    // An empty message means the row must be accepted.
    const bool accepted = *row.problem == '\0';
    // A dialog that stays open was never given a result, so it still reads Rejected.
    EXPECT_EQ(dialog.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dialog.isVisible(), !accepted);
    EXPECT_EQ(dialog.problemLabel()->isVisibleTo(&dialog), !accepted);
    if (!accepted) {
      EXPECT_EQ(dialog.problemLabel()->text(), QString::fromUtf8(row.problem));
      // Typing again takes the message away.
      QTest::keyClicks(dialog.folderBox(), QStringLiteral("x"));
      EXPECT_FALSE(dialog.problemLabel()->isVisibleTo(&dialog));
    }
  }
}

// Writes a proxy login into the program's real settings, then checks the modes of the file and its
// folder.
TEST(SettingsDialog, AKeptLoginIsTheUsersAlone) {
  {
    QSettings settings = ProgramSettings();
    ProgramChoices choices;
    choices.proxy = {ProxyMode::kAddress, "http", "h", 1, "ann", "pw"};
    WriteProgramChoices(settings, choices);
  }
  // Returns true only when the file and folder modes were set.
  ASSERT_TRUE(KeepSettingsPrivate());
  const QString file = ProgramSettings().fileName();
  struct stat kept {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 0777, 0700u);
  // A later save keeps the file's mode.
  ProgramSettings().setValue(kConnectionsSetting, 5);
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 0777, 0600u);
  // The password can still be read back after the mode change.
  EXPECT_EQ(ReadProgramChoices(ProgramSettings()).proxy.password, "pw");
}

}  // namespace
