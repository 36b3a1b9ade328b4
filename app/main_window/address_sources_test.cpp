/*
 * Drives a real MainWindow against a fake service to check each way an address enters the box.
 * Every test starts with the kept history and clipboard choice removed, and with a service page
 * holding one link, so each analysis shows one row. Messages the window would show are collected
 * instead. Tests send Qt events straight to the window or box, or change the clipboard. They then
 * either wait until the service was asked and rows appeared, or let queued events run and check
 * that nothing was asked. The service's recorded request targets tell which address each analysis
 * asked about.
 */
#include "app/main_window/address_sources.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <functional>
#include <memory>

#include "analysis/fake_service.h"
#include "analysis/test_answer_page.h"
#include "app/main_window/main_window.h"
#include "app/shell/program_settings.h"
#include "app/shell/qt_ui_services.h"
#include "platform/ui_services.h"
#include "testing/wait_for_events.h"
#include "text/gbk_literal.h"
#include "text/percent_encoding.h"

namespace {

// The page address that an analysis asked the service about.
std::string AskedAddress(const std::string& target) {
  // The address is whatever follows "kw=" in the target, percent-decoded. A target without kw=
  // gives an empty string.
  const std::size_t at = target.find("kw=");
  return at == std::string::npos ? std::string() : PercentDecode(target.substr(at + 3));
}

class AddressSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages go into messages_ instead of a dialog, so a test can check that none appeared.
    services_.SetMessageHook([this](const QString& message, const QString&, int) { messages_.push_back(message); });
    InstallUiServices(&services_);
    // The settings outlive each test, so clearing them makes every test start with no history and
    // the watch off.
    ProgramSettings().remove(QString::fromLatin1(kAddressHistorySetting));
    ProgramSettings().remove(QString::fromLatin1(kWatchClipboardSetting));
    service_.SetPage(PlainAnswerPage(Gbk("标题"), {"http://a/1.flv"}));
  }
  void TearDown() override {
    // The watch choice is removed again so that a later window does not start out watching.
    ProgramSettings().remove(QString::fromLatin1(kWatchClipboardSetting));
    InstallUiServices(nullptr);
  }

  // The addresses the service was asked about, in order.
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const std::string& target : service_.targets()) asked.push_back(AskedAddress(target));
    return asked;
  }
  // Waits until the service was asked `count` times, then for the analysis to
  // end (the rows shown).
  bool WaitForAnalyses(MainWindow& window, std::size_t count) {
    // Both conditions matter: the request can be recorded before the window shows its rows.
    return WaitFor([&] { return service_.targets().size() >= count && window.RowCount() > 0; });
  }
  // Lets queued events run, so that what was not going to happen had its chance.
  static void Settle() {
    // Several rounds of processEvents let work queued with a zero-delay timer, such as the
    // analysis after a drop or copy, run before a test checks that nothing happened.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  QtUiServices services_;
  std::vector<QString> messages_;
  FakeService service_;
};

TEST_F(AddressSourcesTest, EnterInTheBoxAnalyses) {
  MainWindow window(service_.queryPrefix());
  window.show();
  window.addressBox()->setText(QStringLiteral("http://v.example/enter"));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Enter goes straight to the box, whose returnPressed signal starts the analysis.
  QApplication::sendEvent(window.addressBox(), &press);
  ASSERT_TRUE(WaitForAnalyses(window, 1));
  EXPECT_EQ(Asked(), std::vector<std::string>{"http://v.example/enter"});
  EXPECT_EQ(window.RowCount(), 1);
}

TEST_F(AddressSourcesTest, ADroppedLinkFillsTheBoxAndIsAnalysed) {
  struct Row {
    const char* name;
    std::function<void(QMimeData&)> fill;
    QString inBox;  // empty: the drop is refused and nothing is analysed
  };
  const std::vector<Row> rows = {
      {"a link from a browser", [](QMimeData& data) {
         data.setUrls({QUrl(QStringLiteral("https://v.example/watch?id=7"))});
         data.setText(QStringLiteral("https://v.example/watch?id=7"));
       }, QStringLiteral("https://v.example/watch?id=7")},
      {"the first web address of several", [](QMimeData& data) {
         // A file URL comes first; it is skipped and the http one is taken.
         data.setUrls({QUrl(QStringLiteral("file:///tmp/a.mp4")), QUrl(QStringLiteral("http://v.example/2"))});
       }, QStringLiteral("http://v.example/2")},
      {"text that is an address", [](QMimeData& data) { data.setText(QStringLiteral(" http://v.example/t \n")); },
       QStringLiteral("http://v.example/t")},
      {"a file is refused", [](QMimeData& data) { data.setUrls({QUrl(QStringLiteral("file:///tmp/a.mp4"))}); }, {}},
      {"text that is no address is refused", [](QMimeData& data) { data.setText(QStringLiteral("just words")); }, {}},
      {"another scheme is refused", [](QMimeData& data) { data.setText(QStringLiteral("ftp://v.example/a")); }, {}},
  };
  // Each case gets a fresh window, so state from one drop cannot carry into the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindow window(service_.queryPrefix());
    window.show();
    // The box holds other text first, so a refused drop can be seen to leave it unchanged.
    window.addressBox()->setText(QStringLiteral("typed before"));
    const std::size_t before = service_.targets().size();
    QMimeData data;
    row.fill(data);
    QDragEnterEvent enter(QPoint(400, 100), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // The enter event must be accepted exactly when the data carries a web address; that
    // acceptance is what lets a drop follow.
    EXPECT_EQ(enter.isAccepted(), !row.inBox.isEmpty());
    QDropEvent drop(QPointF(400, 100), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop goes to the window, where the filter takes the address it read on enter.
    QApplication::sendEvent(&window, &drop);
    if (row.inBox.isEmpty()) {
      // For a refused drop, queued events get their chance before the checks that the box text and
      // the request count are unchanged.
      Settle();
      EXPECT_EQ(window.addressBox()->text(), QStringLiteral("typed before"));
      EXPECT_EQ(service_.targets().size(), before);
      continue;
    }
    // The box is filled at once, while the analysis comes from a queued call, so it is waited for.
    EXPECT_EQ(window.addressBox()->text(), row.inBox);
    ASSERT_TRUE(WaitForAnalyses(window, before + 1));
    EXPECT_EQ(Asked().back(), row.inBox.toStdString());
  }
  // A throwaway window shows that the box refuses drops, which sends them to the window's filter
  // instead of into the text.
  EXPECT_FALSE(MainWindow(service_.queryPrefix()).addressBox()->acceptDrops())
      << "a drop on the box goes to the window, not into the text";
}

TEST_F(AddressSourcesTest, TheClipboardWatchTakesEachCopiedWebAddressOnce) {
  struct Row {
    const char* name;
    bool watching;
    QString inBox;
    std::function<void()> copy;
    bool analysed;
  };
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Each step puts text on the clipboard as another program would copy it.
  const auto copied = [clipboard](const char* text) {
    return [clipboard, text] { clipboard->setText(QString::fromUtf8(text)); };
  };
  // The cases run in order on one window: "the same address again" counts on the row before it
  // having been taken.
  const std::vector<Row> rows = {
      {"off: nothing happens", false, {}, copied("http://v.example/off"), false},
      {"a copied web address", true, {}, copied("http://v.example/1"), true},
      {"the same address again", true, {}, copied("http://v.example/1"), false},
      {"the address the box holds", true, QStringLiteral("http://v.example/box"), copied("http://v.example/box"),
       false},
      {"another address", true, QStringLiteral("http://v.example/box"), copied("https://v.example/2"), true},
      {"words", true, {}, copied("some words"), false},
      {"another scheme", true, {}, copied("ftp://v.example/3"), false},
      {"the program's own copy", true, {}, [] { SetClipboardText("http://v.example/own"); }, false},
  };
  MainWindow window(service_.queryPrefix());
  window.show();
  QAction* watch = window.addressSources()->watchAction();
  EXPECT_FALSE(watch->isChecked()) << "off unless turned on";
  EXPECT_EQ(watch->text(), QStringLiteral("监视剪贴板"));
  // The watch action is offered in the window's list menu.
  EXPECT_TRUE(window.listMenu()->actions().contains(watch));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    watch->setChecked(row.watching);
    window.addressBox()->setText(row.inBox);
    const std::size_t before = service_.targets().size();
    // The comma operator runs the copy first and then reads back what the clipboard holds, which
    // is what the box should show.
    const QString copiedText = (row.copy(), clipboard->text());
    // The clipboard's signal and the queued analysis may come later, so events run before the
    // checks.
    Settle();
    if (!row.analysed) {
      EXPECT_EQ(service_.targets().size(), before);
      EXPECT_EQ(window.addressBox()->text(), row.inBox);
      continue;
    }
    EXPECT_EQ(window.addressBox()->text(), copiedText);
    ASSERT_TRUE(WaitForAnalyses(window, before + 1));
    EXPECT_EQ(Asked().back(), copiedText.toStdString());
  }
  // No case made the window show a message.
  EXPECT_TRUE(messages_.empty());
  // The choice is kept for the next start.
  watch->setChecked(true);
  // A fresh window reads the choice from the settings; toggling the action writes it at once.
  EXPECT_TRUE(MainWindow(service_.queryPrefix()).addressSources()->watchAction()->isChecked());
  watch->setChecked(false);
  EXPECT_FALSE(MainWindow(service_.queryPrefix()).addressSources()->watchAction()->isChecked());
}

TEST_F(AddressSourcesTest, TheBoxOffersTheLastFiftyAnalysedAddressesAcrossStarts) {
  {
    MainWindow window(service_.queryPrefix());
    window.addressBox()->setText(QStringLiteral("http://v.example/analysed"));
    window.AnalyzeAddress();
    EXPECT_EQ(window.addressSources()->History(), QStringList{QStringLiteral("http://v.example/analysed")});
    // Remembering 0 to 54 in turn puts 54 first. The cut to fifty drops 0 to 4 and the analysed
    // address, so 5 is last.
    for (int i = 0; i < 55; ++i) window.addressSources()->Remember(QStringLiteral("http://v.example/%1").arg(i));
  }
  MainWindow next(service_.queryPrefix());
  AddressSources* sources = next.addressSources();
  const QStringList history = sources->History();
  ASSERT_EQ(history.size(), 50);
  EXPECT_EQ(history.front(), QStringLiteral("http://v.example/54"));
  EXPECT_EQ(history.back(), QStringLiteral("http://v.example/5"));

  QMenu* menu = sources->HistoryMenu();
  QList<QAction*> entries = menu->actions();
  // Fifty addresses, a separator and "清除历史" make 52 entries.
  ASSERT_EQ(entries.size(), 52);  // the addresses, a separator, "清除历史"
  EXPECT_EQ(entries[0]->text(), QStringLiteral("http://v.example/54"));
  EXPECT_TRUE(entries[50]->isSeparator());
  EXPECT_EQ(entries[51]->text(), QStringLiteral("清除历史"));
  // Entry 3 is the fourth newest: 54, 53, 52, 51.
  entries[3]->trigger();
  EXPECT_EQ(next.addressBox()->text(), QStringLiteral("http://v.example/51"));
  // In a menu, "&" marks a shortcut letter, so it is shown doubled while the box still gets a
  // single "&".
  sources->Remember(QStringLiteral("http://v.example/?a=1&b=2"));
  QAction* withAmpersand = sources->HistoryMenu()->actions().front();
  EXPECT_EQ(withAmpersand->text(), QStringLiteral("http://v.example/?a=1&&b=2")) << "shown with its \"&\"";
  withAmpersand->trigger();
  EXPECT_EQ(next.addressBox()->text(), QStringLiteral("http://v.example/?a=1&b=2"));
  // Only the first window's one analysis reached the service; choosing an entry never analyses.
  EXPECT_TRUE(service_.targets().size() == 1u) << "choosing fills the box; Enter or 分析 analyses";

  // The last action is "清除历史".
  sources->HistoryMenu()->actions().back()->trigger();
  EXPECT_TRUE(sources->History().isEmpty());
  // A new window reading the settings finds the history empty as well.
  EXPECT_TRUE(MainWindow(service_.queryPrefix()).addressSources()->History().isEmpty()) << "cleared for good";
  entries = sources->HistoryMenu()->actions();
  // With an empty history the menu holds only the disabled placeholder, the separator and the
  // disabled clear entry.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_FALSE(entries[0]->isEnabled());
  EXPECT_FALSE(entries[2]->isEnabled()) << "nothing to clear";

  // Alt+Down in the box opens the drop-down.
  next.show();
  // HistoryMenu always returns the same menu object, so this pointer is the menu that Alt+Down
  // opens.
  QMenu* dropDown = sources->HistoryMenu();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
  QApplication::sendEvent(next.addressBox(), &press);
  // The menu may appear only after events run, so the test waits up to 5000 ms.
  EXPECT_TRUE(WaitFor([&] { return dropDown->isVisible(); }, 5000));
  dropDown->close();
}

}  // namespace
