// Runs only on a private session bus (dbus-run-session, as CTest starts it),
// or with none at all, so that no notice ever reaches the desktop of the user
// running the tests.
#include "app/queue_window/desktop_notice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/queue_window/queue_command.h"
#include "queue/test_file_server.h"
#include "queue/test_queue_options.h"
#include "testing/test_folder.h"
#include "testing/wait_for_events.h"
#include "text/gbk_literal.h"

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

bool ServiceOnBus() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kNotifications); }

// The stand-in notification service (notification_service.py), answering
// `capabilities`, for as long as it lives.
class StandInService {
 public:
  StandInService(const std::string& record, const std::string& capabilities) {
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QString::fromLocal8Bit(std::getenv("POLVANE_NOTIFICATION_SERVICE")),
                    QString::fromLocal8Bit(record.c_str()), QString::fromStdString(capabilities)});
  }
  ~StandInService() {
    process_.kill();
    process_.waitForFinished();
    WaitFor([] { return !ServiceOnBus(); });
  }
  // True once it owns the name.
  bool Ready() { return WaitFor([this] { return ServiceOnBus() || process_.state() == QProcess::NotRunning; }) && ServiceOnBus(); }

 private:
  QProcess process_;
};

// What the stand-in noted: one JSON object a Notify call.
std::vector<nlohmann::json> Recorded(const std::string& record) {
  std::vector<nlohmann::json> calls;
  std::string text = Content(record);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    calls.push_back(nlohmann::json::parse(text.substr(start, end - start), nullptr, false));
  }
  return calls;
}

struct Outcome {
  std::optional<NoticeWay> way;
  std::vector<std::pair<std::string, std::string>> trayMessages;
};

// Downloads a good and a missing file into `folder` through the program's
// queue command, whose windows tell the desktop; `tray` answers as a tray
// would. Returns once the desktop was told.
Outcome RunQueueToTheEnd(const Path& folder, bool tray = true) {
  FileServer server;
  ServedFile gone;
  gone.status = 404;
  const std::vector<AddressRow> rows = {
      {"1", Gbk("视频"), server.Add("/1.mp4", {DistinctBytes(100000)}), ""},
      {"2", Gbk("视频"), server.Add("/2.mp4", gone), ""},
  };
  Outcome outcome;
  QueueCommand command([&](QWidget*, const std::string&) { return folder; }, QuickQueueOptions());
  command.SetNotifier([&](const QueueNotice& notice) {
    ShowDesktopNotice(
        notice,
        [&](const QString& summary, const QString& body) {
          outcome.trayMessages.emplace_back(summary.toStdString(), body.toStdString());
          return tray;
        },
        [&](NoticeWay way) { outcome.way = way; });
  });
  QueueWindow* window = command.Open(nullptr, rows);
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(WaitFor([&] { return outcome.way.has_value(); }));
  return outcome;
}

class DesktopNotice : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("POLVANE_PRIVATE_SESSION_BUS") == nullptr) GTEST_SKIP() << "needs dbus-run-session";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ASSERT_FALSE(ServiceOnBus()) << "another notification service on the private bus";
  }
};

TEST_F(DesktopNotice, TheQueuesEndReachesTheNotificationService) {
  struct Row {
    const char* name;
    const char* capabilities;
    const char* folder;   // the download folder's own name
    const char* shownAs;  // how the service gets it
  };
  const std::vector<Row> rows = {
      {"plain text", "body,actions", "下载 & 视频", "下载 & 视频"},
      {"markup", "body,body-markup", "下载 & <视频>", "下载 &amp; &lt;视频&gt;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Path base = FreshDirectory("desktop-notice");
    const Path folder = base + row.folder + "/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string record = base + "notices.jsonl";
    StandInService service(record, row.capabilities);
    ASSERT_TRUE(service.Ready());

    const Outcome outcome = RunQueueToTheEnd(folder);
    EXPECT_EQ(outcome.way, NoticeWay::kNotification);
    EXPECT_TRUE(outcome.trayMessages.empty());
    const std::vector<nlohmann::json> calls = Recorded(record);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value("app", ""), "Polvane");
    EXPECT_EQ(calls[0].value("summary", ""), "下载结束，有失败");
    EXPECT_EQ(calls[0].value("body", ""), "完成 1 个，失败 1 个，取消 0 个\n文件夹：" + base + row.shownAs);
  }
}

TEST_F(DesktopNotice, WithoutAServiceTheTrayIconSaysIt) {
  const Path folder = FreshDirectory("desktop-notice");
  Outcome outcome = RunQueueToTheEnd(folder);
  EXPECT_EQ(outcome.way, NoticeWay::kTrayMessage);
  ASSERT_EQ(outcome.trayMessages.size(), 1u);
  EXPECT_EQ(outcome.trayMessages[0].first, "下载结束，有失败");
  EXPECT_EQ(outcome.trayMessages[0].second, "完成 1 个，失败 1 个，取消 0 个\n文件夹：" + folder.substr(0, folder.size() - 1));

  // And without a tray, nothing shows it.
  outcome = RunQueueToTheEnd(FreshDirectory("desktop-notice"), false);
  EXPECT_EQ(outcome.way, NoticeWay::kNone);
  EXPECT_EQ(outcome.trayMessages.size(), 1u);
}

// CTest runs this once more with a session bus address where nothing listens.
TEST(DesktopNoticeWithoutABus, TheTrayIconSaysIt) {
  if (std::getenv("POLVANE_NO_SESSION_BUS") == nullptr) GTEST_SKIP() << "needs a session bus address that fails";
  ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
  const Path folder = FreshDirectory("desktop-notice");
  const Outcome outcome = RunQueueToTheEnd(folder);
  EXPECT_EQ(outcome.way, NoticeWay::kTrayMessage);
  ASSERT_EQ(outcome.trayMessages.size(), 1u);
  EXPECT_EQ(outcome.trayMessages[0].first, "下载结束，有失败");
}

}  // namespace
