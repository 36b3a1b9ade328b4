/*
 * Drives widgets from inside the event loop and waits on them, gives the loopback server its
 * answers, and sets up a fixture that puts messages into a list. CloseLikeTheUser and
 * ClickLikeTheUser queue their action on a zero-delay timer and then spin WaitFor until the action
 * has taken effect, so the action runs while the test is already waiting. DownloadTest builds its
 * server from DownloadTestHandler, installs its services when it is built, and removes them when
 * it is destroyed.
 */
#include "app/download/test_support.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "app/shell/qt_text.h"
#include "platform/ui_services.h"

void CloseLikeTheUser(QWidget* window) {
  // The close is posted rather than called, so it happens inside WaitFor's event processing; the
  // timer is parented to the window, so it is dropped if the window goes first.
  QTimer::singleShot(0, window, &QWidget::close);
  // The QPointer turns null when a window that deletes itself is destroyed, so the wait never
  // reads a destroyed widget.
  QPointer<QWidget> guard(window);
  WaitFor([&] { return guard == nullptr || !guard->isVisible(); });
}

void ClickLikeTheUser(QAbstractButton* button) {
  bool clicked = false;
  // `clicked` and `button` are captured by reference; WaitFor keeps this frame alive until the
  // lambda has run.
  QTimer::singleShot(0, button, [&] {
    button->click();
    clicked = true;
  });
  WaitFor([&] { return clicked; });
}

std::string ClipBytes() {
  std::string bytes;
  // 1000 rounds of 256 bytes give 256000 bytes; each round shifts the start by one, so round 1
  // begins with byte 1 and ends with byte 0.
  for (int round = 0; round < 1000; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>((value + round) & 0xFF));
  }
  return bytes;
}

namespace {

constexpr std::string_view kAttachmentHead =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Length: 1000000\r\n"
    "Connection: close\r\n";

}  // namespace

TestHttpServer::Handler DownloadTestHandler() {
  return [](const TestHttpServer::Request& request) {
    TestHttpServer::Reply reply;
    const std::string& target = request.target;
    if (target == "/page") {
      reply.bytes = HttpAnswer(200, "OK", "Content-Type: text/html\r\n",
                               "<html><head><title>t</title></head><body>page</body></html>");
    } else if (target == "/clip.flv") {
      reply.bytes = HttpAnswer(200, "OK",
                               "Content-Type: application/octet-stream\r\n"
                               "Content-Disposition: attachment; filename=\"clip.flv\"\r\n",
                               ClipBytes());
    } else if (target == "/held.flv" || target == "/broken.flv") {
      // The head announces 1000000 bytes but only 4096 'x' follow, so the body is never complete;
      // target.substr(1) drops the slash and names the file "held.flv" or "broken.flv".
      reply.bytes = std::string(kAttachmentHead) + "Content-Disposition: attachment; filename=\"" +
                    target.substr(1) + "\"\r\n\r\n" + std::string(4096, 'x');
      reply.end = target == "/held.flv" ? TestHttpServer::Reply::End::kHold
                                        : TestHttpServer::Reply::End::kReset;
    } else if (target.rfind("/hold", 0) == 0) {
      reply.end = TestHttpServer::Reply::End::kHold;
    } else {
      reply.bytes = HttpAnswer(404, "Not Found", "Content-Type: text/plain\r\n", "none");
    }
    return reply;
  };
}

DownloadTest::DownloadTest() : server_(DownloadTestHandler()) {
  // The hook catches messages shown through the installed services, and RecordMessages catches
  // messages given as GBK text; both go into messages_ in the order they come.
  services_.SetMessageHook([this](const QString& message, const QString&, int) { messages_.push_back(message); });
  InstallUiServices(&services_);
}

// Uninstalls the services, so no later test reaches this fixture's destroyed services.
DownloadTest::~DownloadTest() { InstallUiServices(nullptr); }

DownloadMessageFunction DownloadTest::RecordMessages() {
  return [this](std::string_view gbkMessage, int) { messages_.push_back(FromGbk(gbkMessage)); };
}
