/*
 * Drives DownloadCommand with a BrowserDownloadSession built from the linked-in classes, against
 * the fixture's server. The tests check that the session starts only at the first Open() and that
 * a second Open() only raises the open window. They also check that a closed window lets the next
 * Open() read the new selection, and that the row's headers reach the server except a foreign
 * Referer and the Cookie.
 */
#include "app/download/download_command.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWebEngineView>

#include "app/download/browser_session.h"
#include "app/download/download_window.h"
#include "app/download/test_support.h"
#include "app/shell/qt_text.h"

namespace {

// The session as the module makes it, from the parts linked in here.
std::unique_ptr<DownloadSession> NewSession(const DownloadHost& host) {
  return std::make_unique<BrowserDownloadSession>(host);
}

// The browser of the download window that `command` has open.
QWebEngineView* BrowserOf(const DownloadCommand& command) {
  auto* window = qobject_cast<DownloadWindow*>(command.window());
  return window == nullptr ? nullptr : window->browser();
}

class DownloadCommandTest : public DownloadTest {
 protected:
  // The address that the next opening reads.
  std::string selected_;
  // command_ is declared after selected_ and reads it through the lambda at each Open(). The
  // chooser ignores the suggestion and always saves to "saved" in folder_.
  DownloadCommand command_{[this] { return Text(selected_); },
                           [this](const QString&) { return folder_.filePath(QStringLiteral("saved")); },
                           NewSession};
};

TEST_F(DownloadCommandTest, MakesTheBrowserOnlyWhenFirstOpened) {
  EXPECT_EQ(command_.session(), nullptr);
  EXPECT_EQ(command_.window(), nullptr);
  selected_ = Address("/hold1");
  command_.Open();
  ASSERT_NE(command_.session(), nullptr);
  ASSERT_NE(command_.window(), nullptr);
  EXPECT_TRUE(command_.window()->isVisible());
  EXPECT_EQ(command_.window()->parentWidget(), nullptr);
  EXPECT_FALSE(command_.window()->isModal());
}

TEST_F(DownloadCommandTest, OpenedAgainOnlyComesToTheFrontAndKeepsItsAddress) {
  selected_ = Address("/hold1");
  command_.Open();
  QWidget* first = command_.window();
  ASSERT_NE(first, nullptr);
  // Waiting for the first request ensures /hold1 is already loading before the second Open(), so
  // the later absence of /hold2 requests is meaningful.
  ASSERT_TRUE(WaitFor([&] { return !server_.requests().empty(); }));
  first->showMinimized();
  selected_ = Address("/hold2");
  command_.Open();
  EXPECT_EQ(command_.window(), first);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(BrowserOf(command_)->url().toString().toStdString(), Address("/hold1"));
  for (const auto& request : server_.requests()) EXPECT_NE(request.target, "/hold2");
}

TEST_F(DownloadCommandTest, ReopenedAfterAManualCloseReadsTheNewSelection) {
  selected_ = Address("/hold1");
  command_.Open();
  QPointer<QWidget> first = command_.window();
  ASSERT_NE(first, nullptr);
  CloseLikeTheUser(first);
  // The QPointer clears only once the window object is gone; command_.window() must be null by
  // then too.
  ASSERT_TRUE(WaitFor([&] { return first == nullptr; }));
  EXPECT_EQ(command_.window(), nullptr);

  selected_ = Address("/hold2");
  command_.Open();
  ASSERT_NE(command_.window(), nullptr);
  EXPECT_EQ(BrowserOf(command_)->url().toString().toStdString(), Address("/hold2"));
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& request : server_.requests()) {
      if (request.target == "/hold2") return true;
    }
    return false;
  }));
}

TEST_F(DownloadCommandTest, ClosesByItselfAfterLoadingAndOpensAnewNextTime) {
  selected_ = Address("/page");
  command_.Open();
  // The window closing with no user action must clear command_.window(), so the next Open() builds
  // a fresh window on /hold3.
  ASSERT_TRUE(WaitFor([&] { return command_.window() == nullptr; }));
  selected_ = Address("/hold3");
  command_.Open();
  ASSERT_NE(command_.window(), nullptr);
  EXPECT_EQ(BrowserOf(command_)->url().toString().toStdString(), Address("/hold3"));
}

TEST_F(DownloadCommandTest, SendsTheHeadersTheRowsLinkNeedsButAForeignRefererOrACookie) {
  // The engine drops a request that carries a Referer from another site, so
  // that one header stays out; the download queue sends it. A row's Cookie
  // stays out too: the engine would carry it through a redirect to any host
  // (BrowserLoginTest.TheDownloadWindowSendsTheLoginOnlyToItsHost); "下载视频"
  // hands such a row to the queue.
  command_.SetSelectedHeaders([] {
    return Text("Referer: http://page.example/watch\r\nUser-Agent: PolvaneTest/1.0\r\nCookie: session=abc\r\n"
                "X-Token: abc\r\n");
  });
  selected_ = Address("/hold1");
  command_.Open();
  ASSERT_TRUE(WaitFor([&] { return !server_.requests().empty(); }));
  // The first request is the one the window sent for /hold1 with the row's headers.
  const std::string head = server_.requests().front().raw;
  for (const char* line : {"User-Agent: PolvaneTest/1.0\r\n", "X-Token: abc\r\n"}) {
    EXPECT_NE(head.find(line), std::string::npos) << line << " in:\n" << head;
  }
  EXPECT_EQ(head.find("Referer:"), std::string::npos) << head;
  EXPECT_EQ(head.find("session=abc"), std::string::npos) << head;
}

TEST_F(DownloadCommandTest, SendsARefererOfTheLinksOwnSite) {
  // Address() gives a URL on the test server, so this Referer belongs to the link's own site and
  // must pass through unchanged.
  command_.SetSelectedHeaders([this] { return Text("Referer: " + Address("/watch?v=1") + "\r\n"); });
  selected_ = Address("/hold1");
  command_.Open();
  ASSERT_TRUE(WaitFor([&] { return !server_.requests().empty(); }));
  const std::string head = server_.requests().front().raw;
  EXPECT_NE(head.find("Referer: " + Address("/watch?v=1") + "\r\n"), std::string::npos) << head;
}

TEST_F(DownloadCommandTest, WithoutHeadersTheBrowserSendsItsOwn) {
  selected_ = Address("/hold1");
  command_.Open();
  ASSERT_TRUE(WaitFor([&] { return !server_.requests().empty(); }));
  const std::string head = server_.requests().front().raw;
  EXPECT_EQ(head.find("Referer:"), std::string::npos) << head;
  // With no headers set, the engine's own User-Agent is sent, and no Referer.
  EXPECT_NE(head.find("User-Agent: Mozilla/"), std::string::npos) << head;
}

TEST_F(DownloadCommandTest, RefusesAJavascriptAddressWithAMessage) {
  selected_ = "javascript:alert(1)";
  command_.Open();
  // Exactly one message for the refused address; the window then closes on its own, and no request
  // reaches the server.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(WaitFor([&] { return command_.window() == nullptr; }));
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(DownloadCommandTest, ClosesItsWindowWhenItEnds) {
  QPointer<QWidget> window;
  {
    DownloadCommand command([this] { return Text(Address("/hold1")); }, {}, NewSession);
    command.Open();
    window = command.window();
    ASSERT_NE(window, nullptr);
  }
  // Leaving the scope destroys the command, which deletes its window, so the QPointer is null.
  EXPECT_EQ(window, nullptr);
}

}  // namespace
