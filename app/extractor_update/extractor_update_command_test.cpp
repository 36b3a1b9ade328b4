// The "更新解析器" command with a stand-in for polvane-service: a script that
// prints what --update-extractor prints.
#include "app/extractor_update/extractor_update_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <fstream>

#include "app/shell/owner_message_box.h"

namespace {

// Every box the command shows goes through the presenter set in SetUp, which records its text and
// icon and answers at once with the box's first button, so no box waits for input.
class ExtractorUpdateCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    SetOwnerBoxPresenter([this](QMessageBox& box) {
      boxes.push_back(box.text());
      icons.push_back(box.icon());
      return box.buttons().isEmpty() ? nullptr : box.buttons().first();
    });
  }
  void TearDown() override {
    // Clears the presenter set in SetUp and deletes the script file.
    SetOwnerBoxPresenter({});
    std::remove(script_.c_str());
  }

  // A stand-in program with the shell `body`.
  QString Script(const std::string& body) {
    // The process id in the name keeps test programs that run at the same time from writing the
    // same file.
    script_ = testing::TempDir() + "fake-service-" + std::to_string(::getpid()) + ".sh";
    // The script exits with 2 unless its first argument is --update-extractor, so a wrong argument
    // ends in a failure text instead of the expected one.
    std::ofstream(script_) << "#!/bin/sh\n[ \"$1\" = --update-extractor ] || exit 2\n" << body;
    ::chmod(script_.c_str(), 0755);
    return QString::fromStdString(script_);
  }

  // Runs the command to its end; the box's text.
  QString RunToEnd(ExtractorUpdateCommand& command, QWidget* owner) {
    QEventLoop loop;
    QString text;
    QObject::connect(&command, &ExtractorUpdateCommand::finished, &loop, [&](const QString& said) {
      text = said;
      loop.quit();
    });
    // A 30-second limit ends the loop if finished never comes; `text` then stays empty and the
    // test's checks fail.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    command.Start(owner);
    loop.exec();
    return text;
  }

  std::vector<QString> boxes;
  std::vector<QMessageBox::Icon> icons;
  std::string script_;
};

TEST_F(ExtractorUpdateCommandTest, ShowsProgressThenTheNewVersion) {
  QWidget owner;
  owner.show();
  ExtractorUpdateCommand command(Script(
      "echo 'progress: checking'\n"
      "echo 'progress: downloading 1048576 3145728'\n"
      "sleep 0.3\n"
      "echo 'progress: installing'\n"
      "echo 'old: 2023.03.04 /usr/bin/yt-dlp (system)'\n"
      "echo 'new: 2099.01.01 /home/u/.local/share/polvane/extractor/yt-dlp (own copy)'\n"
      "echo 'result: updated'\n"));
  QString shown;
  QObject::connect(&command, &ExtractorUpdateCommand::finished, [&] {});
  QTimer probe;
  // Polls every 10 ms because the downloading label lasts only about the 0.3 s that the script
  // sleeps before "installing" replaces it.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (command.dialog() != nullptr && command.dialog()->labelText().contains(QStringLiteral("MB"))) {
      shown = command.dialog()->labelText();
    }
  });
  probe.start(10);
  const QString text = RunToEnd(command, &owner);
  // 1048576 and 3145728 bytes are exactly 1.0 MB and 3.0 MB.
  EXPECT_EQ(shown, QStringLiteral("正在下载解析器… 1.0 MB / 3.0 MB"));
  EXPECT_EQ(text, QStringLiteral("解析器已更新：2023.03.04 → 2099.01.01\n现在使用：解析器版本 2099.01.01（Polvane 自带的副本）"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], text);
  EXPECT_EQ(icons[0], QMessageBox::Information);
  EXPECT_FALSE(command.running());
  // Finish sets dialog_ to null before it shows the box, so the accessor returns null here.
  EXPECT_EQ(command.dialog(), nullptr);
}

TEST_F(ExtractorUpdateCommandTest, AFailureSaysWhyAndWhatStillRuns) {
  ExtractorUpdateCommand command(Script(
      "echo 'progress: checking'\n"
      "echo 'old: 2023.03.04 /usr/bin/yt-dlp (system)'\n"
      "echo 'new: 2023.03.04 /usr/bin/yt-dlp (system)'\n"
      "echo 'result: no-sums'\n"
      "echo 'polvane-service: the extractor was not updated: HTTP 503' >&2\n"
      "exit 1\n"));
  // A null owner checks that the command runs, and shows its box, without a window to put them
  // over.
  const QString text = RunToEnd(command, nullptr);
  // Exit 1 without a runtime-result line counts as a failure, so the text starts with the no-sums
  // reason, names the old version still in use, and ends with the last line of standard error.
  EXPECT_TRUE(text.startsWith(QStringLiteral("解析器更新失败：无法取得最新版本的校验和"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("现在使用：解析器版本 2023.03.04（系统安装的 yt-dlp）")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("HTTP 503")));
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0], QMessageBox::Critical);
}

TEST_F(ExtractorUpdateCommandTest, AMissingProgramIsSaidToBeMissing) {
  ExtractorUpdateCommand command(QString::fromStdString(testing::TempDir() + "no-such-polvane-service"));
  // QProcess fails to start, Finish gets -1, and the empty report's result word falls through to
  // FailureReason's last line.
  EXPECT_EQ(RunToEnd(command, nullptr), QStringLiteral("解析器更新失败：无法运行 polvane-service"));
}

TEST_F(ExtractorUpdateCommandTest, CancelEndsTheUpdate) {
  // exec replaces the shell with sleep, so killing the child ends the sleep itself.
  ExtractorUpdateCommand command(Script("echo 'progress: checking'\nexec sleep 30\n"));
  // After 200 ms the dialog is up; its only push button is the cancel button, clicked as a user
  // would click it.
  QTimer::singleShot(200, [&command] {
    ASSERT_NE(command.dialog(), nullptr);
    const QList<QPushButton*> buttons = command.dialog()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("取消"));
    buttons[0]->click();
  });
  const QString text = RunToEnd(command, nullptr);
  // The canceled flag decides the text, not the -1 that the killed process gives.
  EXPECT_EQ(text, QStringLiteral("解析器更新已取消。"));
  EXPECT_FALSE(command.running());
}

}  // namespace
