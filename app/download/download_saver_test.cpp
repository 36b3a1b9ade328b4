/*
 * Tests DownloadSaver through a DownloadCommand whose sessions are BrowserDownloadSession objects:
 * each test queues the paths the chooser will answer with, sets the address the command opens,
 * waits for the download window to close itself, then checks the saver's progress windows, the
 * saved file and the paths that were suggested. The chooser records every suggestion and hands out
 * the queued answers in order, so an empty queue stands for the user declining. The cases cover a
 * saved file, a declined one, two downloads at once with one cancelled, a failure, and a cancel by
 * the browser.
 */
#include "app/download/download_saver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include "app/download/browser_session.h"
#include "app/download/download_command.h"
#include "app/download/download_progress.h"
#include "app/download/download_window.h"
#include "app/download/test_support.h"

namespace {

// Yields the file's whole content, or the marker "(missing)" when it cannot be opened, so a
// missing file never compares equal to the expected bytes.
std::string FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(missing)";
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class DownloadSaverTest : public DownloadTest {
 protected:
  // Answers every question with the next of `chosen_` (empty: declined) and
  // records the suggested paths.
  QString Choose(const QString& suggested) {
    // Recorded before answering, so a declined question is counted too.
    suggested_.push_back(suggested);
    // An empty result is what SavePathChooser takes as the user declining.
    if (chosen_.empty()) return QString();
    const QString next = chosen_.front();
    // Dropping the answer just given makes the next download get the next path, e.g. a.flv for the
    // first and b.flv for the second.
    chosen_.erase(chosen_.begin());
    return next;
  }

  // Opens the download window on `path` and waits until it has closed itself.
  void LoadAndWaitForClose(const std::string& path) {
    // The command's address function reads address_ through this, so it has to hold the new
    // address before the command asks for it.
    address_ = Address(path);
    command_.Open();
    // The QPointer turns null once the window has deleted itself, which is the end the wait below
    // looks for.
    QPointer<QWidget> window = command_.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return window == nullptr; })) << path;
  }

  // The saver of the command's session; null before the first opening.
  DownloadSaver* saver() const {
    // The cast relies on command_'s factory, which makes nothing but BrowserDownloadSession
    // objects.
    auto* session = static_cast<BrowserDownloadSession*>(command_.session());
    return session == nullptr ? nullptr : session->saver();
  }

  std::vector<QString> chosen_;
  std::vector<QString> suggested_;
  std::string address_;
  // Three functions: the address to open, the chooser forwarding to Choose, and the factory that
  // makes each session from the host it is given.
  DownloadCommand command_{[this] { return Text(address_); }, [this](const QString& s) { return Choose(s); },
                           [](const DownloadHost& host) { return std::make_unique<BrowserDownloadSession>(host); }};
};

TEST_F(DownloadSaverTest, SavesAnAttachmentByteForByteWhereTheUserChose) {
  const QString path = folder_.filePath(QStringLiteral("my clip.flv"));
  chosen_ = {path};
  LoadAndWaitForClose("/clip.flv");
  ASSERT_NE(saver(), nullptr);

  // The window has gone; the download goes on in its own window and ends.
  ASSERT_TRUE(WaitFor([&] { return suggested_.size() == 1; }));
  // The suggestion is the user's download folder joined with the name the server offers.
  EXPECT_EQ(suggested_[0], QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                               .filePath(QStringLiteral("clip.flv")));
  ASSERT_TRUE(WaitFor([&] { return saver()->progressWindows().empty(); }));
  EXPECT_EQ(FileBytes(path), ClipBytes());
  EXPECT_TRUE(messages_.empty());
  // Nothing may be left beside the target under the same name with ".download" appended.
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".download")));
  // The page that the download came from is not kept once it is handed over.
  EXPECT_TRUE(WaitFor([&] { return saver()->adoptedPageCount() == 0; }));
}

TEST_F(DownloadSaverTest, ShowsAProgressWindowThatClosesItselfWhenDone) {
  const QString path = folder_.filePath(QStringLiteral("clip.flv"));
  chosen_ = {path};
  // This first opening only makes the saver, so that the spy below is connected before the real
  // download starts; the window is then closed by hand.
  address_ = Address("/hold1");
  command_.Open();  // makes the saver
  ASSERT_NE(saver(), nullptr);
  QSignalSpy started(saver(), &DownloadSaver::downloadStarted);
  QPointer<QWidget> held = command_.window();
  CloseLikeTheUser(held);
  ASSERT_TRUE(WaitFor([&] { return held == nullptr; }));
  LoadAndWaitForClose("/clip.flv");
  ASSERT_TRUE(WaitFor([&] { return started.count() == 1; }));
  // Held by a QPointer because the progress window deletes itself when the download is done.
  QPointer<DownloadProgress> progress = started.at(0).at(0).value<DownloadProgress*>();
  ASSERT_TRUE(WaitFor([&] { return progress == nullptr; }));
  EXPECT_EQ(FileBytes(path), ClipBytes());
}

// chosen_ stays empty, so the only question is declined: no progress window and no file.
TEST_F(DownloadSaverTest, SavesNothingWhenTheUserDeclines) {
  LoadAndWaitForClose("/clip.flv");
  ASSERT_TRUE(WaitFor([&] { return suggested_.size() == 1; }));
  EXPECT_TRUE(saver()->progressWindows().empty());
  EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

TEST_F(DownloadSaverTest, RunsSeveralDownloadsAtOnceAndCancelsOneOnRequest) {
  chosen_ = {folder_.filePath(QStringLiteral("a.flv")), folder_.filePath(QStringLiteral("b.flv"))};
  // The same address twice; each download takes the next queued path.
  LoadAndWaitForClose("/held.flv");
  ASSERT_TRUE(WaitFor([&] { return saver()->progressWindows().size() == 1; }));
  LoadAndWaitForClose("/held.flv");
  ASSERT_TRUE(WaitFor([&] { return saver()->progressWindows().size() == 2; }));

  const std::vector<DownloadProgress*> windows = saver()->progressWindows();
  QPointer<DownloadProgress> first = windows[0];
  QPointer<DownloadProgress> second = windows[1];
  EXPECT_EQ(first->path(), folder_.filePath(QStringLiteral("a.flv")));
  EXPECT_EQ(second->path(), folder_.filePath(QStringLiteral("b.flv")));
  for (DownloadProgress* progress : windows) {
    EXPECT_TRUE(progress->isVisible());
    // No parent widget, so each progress window lives on after the download window that started it
    // has gone.
    EXPECT_EQ(progress->parentWidget(), nullptr);
    EXPECT_FALSE(progress->hasEnded());
    EXPECT_TRUE(WaitFor([&] { return progress->statusText().contains(QStringLiteral("4096")); }));
    EXPECT_TRUE(progress->statusText().contains(QStringLiteral("1000000"))) << progress->statusText().toStdString();
  }

  // The user's own cancel closes that window; the other download goes on.
  ClickLikeTheUser(first->button());
  ASSERT_TRUE(WaitFor([&] { return first == nullptr; }));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->hasEnded());
  EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("a.flv"))));
}

TEST_F(DownloadSaverTest, SaysSoWhenADownloadFails) {
  chosen_ = {folder_.filePath(QStringLiteral("broken.flv"))};
  LoadAndWaitForClose("/broken.flv");
  ASSERT_TRUE(WaitFor([&] { return saver()->progressWindows().size() == 1; }));
  QPointer<DownloadProgress> progress = saver()->progressWindows()[0];
  // The wait stops whether the window is gone or has ended; the next assertion tells the two
  // apart.
  ASSERT_TRUE(WaitFor([&] { return progress == nullptr || progress->hasEnded(); }));
  ASSERT_NE(progress, nullptr);  // it stays to say what happened
  EXPECT_TRUE(progress->statusText().startsWith(QStringLiteral("下载失败："))) << progress->statusText().toStdString();
  EXPECT_EQ(progress->button()->text(), QStringLiteral("关闭"));
  EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("broken.flv"))));
  ClickLikeTheUser(progress->button());
  EXPECT_TRUE(WaitFor([&] { return progress == nullptr; }));
}

TEST_F(DownloadSaverTest, SaysSoWhenADownloadIsCancelledElsewhere) {
  // A folder that cannot be made (a file stands in its way) makes the
  // browser cancel the download.
  QFile blocker(folder_.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  chosen_ = {folder_.filePath(QStringLiteral("file/sub/clip.flv"))};
  LoadAndWaitForClose("/clip.flv");
  ASSERT_TRUE(WaitFor([&] { return suggested_.size() == 1; }));
  // windows[0] is read only once the size is known to be one.
  ASSERT_TRUE(WaitFor([&] {
    const auto windows = saver()->progressWindows();
    return windows.size() == 1 && windows[0]->hasEnded();
  }));
  DownloadProgress* progress = saver()->progressWindows()[0];
  EXPECT_EQ(progress->statusText(), QStringLiteral("下载已取消。"));
  EXPECT_EQ(progress->button()->text(), QStringLiteral("关闭"));
}

}  // namespace
