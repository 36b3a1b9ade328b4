/*
 * Brings addresses into the main window's box and keeps the ones analysed. One event filter serves
 * both the window and the box: drags and drops on the window are read for a web address, and
 * Alt+Down or F4 in the box opens the history. Enter runs the given analyse callback, and
 * clipboard changes go to ClipboardChanged. A drop or a watched copy passes through Take, which
 * fills the box and analyses only after the current event ends. The history lives in the program
 * settings as a string list; Remember rewrites it through WithAnalysedAddress, and HistoryMenu
 * rebuilds the menu from it each time.
 */
#include "app/main_window/address_sources.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

#include "app/main_window/address_history.h"
#include "app/main_window/web_address.h"
#include "app/shell/program_settings.h"
#include "app/shell/qt_ui_services.h"

namespace {

// The settings keep the history as a QStringList, while WithAnalysedAddress works on UTF-8
// strings; these two helpers convert between them.
std::vector<std::string> ToUtf8List(const QStringList& list) {
  std::vector<std::string> result;
  for (const QString& item : list) result.push_back(item.toStdString());
  return result;
}

QStringList FromUtf8List(const std::vector<std::string>& list) {
  QStringList result;
  for (const std::string& item : list) result << QString::fromStdString(item);
  return result;
}

}  // namespace

AddressSources::AddressSources(QWidget* window, QLineEdit* box, std::function<void()> analyse)
    : QObject(window), window_(window), box_(box), analyse_(std::move(analyse)) {
  // Drops anywhere on the window, the box included, bring an address.
  window_->setAcceptDrops(true);
  // The box refuses drops, so a drop over it reaches the window, whose filter reads the address.
  box_->setAcceptDrops(false);
  window_->installEventFilter(this);
  // The box is filtered too, for the keys that open the history.
  box_->installEventFilter(this);
  connect(box_, &QLineEdit::returnPressed, this, [this] { analyse_(); });

  historyMenu_ = new QMenu(QStringLiteral("历史"), window_);
  // The arrow at the box's right end; triggering it opens the history below the box.
  historyButton_ = box_->addAction(window_->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  historyButton_->setObjectName(QStringLiteral("历史"));
  historyButton_->setToolTip(QStringLiteral("分析过的地址（Alt+↓）"));
  connect(historyButton_, &QAction::triggered, this, &AddressSources::ShowHistory);

  watchAction_ = new QAction(QStringLiteral("监视剪贴板"), this);
  watchAction_->setCheckable(true);
  watchAction_->setToolTip(QStringLiteral("复制一个网页地址时，自动填入并分析"));
  // The watch is off unless true was saved before.
  watchAction_->setChecked(ProgramSettings().value(QString::fromLatin1(kWatchClipboardSetting), false).toBool());
  connect(watchAction_, &QAction::toggled, this,
          [](bool on) { ProgramSettings().setValue(QString::fromLatin1(kWatchClipboardSetting), on); });
  // Without a clipboard nothing is connected, though the action can still be checked.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    connect(clipboard, &QClipboard::dataChanged, this, &AddressSources::ClipboardChanged);
  }
}

// Reads the kept list, puts the address first and writes the whole list back. A blank address
// leaves the list as it was.
void AddressSources::Remember(const QString& address) {
  ProgramSettings().setValue(QString::fromLatin1(kAddressHistorySetting),
                             FromUtf8List(WithAnalysedAddress(ToUtf8List(History()), address.toStdString())));
}

QStringList AddressSources::History() const {
  QStringList history = ProgramSettings().value(QString::fromLatin1(kAddressHistorySetting)).toStringList();
  // A longer list in the settings is cut on reading; sixty kept gives the first fifty.
  if (history.size() > static_cast<qsizetype>(kHistoryLength)) history = history.mid(0, kHistoryLength);
  return history;
}

void AddressSources::ClearHistory() { ProgramSettings().remove(QString::fromLatin1(kAddressHistorySetting)); }

QMenu* AddressSources::HistoryMenu() {
  // The same menu object is reused, so old entries are removed first and repeated calls do not
  // pile them up.
  historyMenu_->clear();
  const QStringList history = History();
  for (const QString& address : history) {
    // A menu reads "&" as the mark of a shortcut letter; "&&" shows one.
    QAction* entry = historyMenu_->addAction(QString(address).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Each entry keeps its own unescaped address, so the box gets "&" as written, not the doubled
    // form shown.
    connect(entry, &QAction::triggered, this, [this, address] {
      box_->setText(address);
      box_->setFocus();
    });
  }
  // An empty history shows a disabled placeholder instead of entries.
  if (history.isEmpty()) historyMenu_->addAction(QStringLiteral("（没有分析过的地址）"))->setEnabled(false);
  historyMenu_->addSeparator();
  QAction* clear = historyMenu_->addAction(QStringLiteral("清除历史"));
  // Clearing is disabled when nothing is kept.
  clear->setEnabled(!history.isEmpty());
  connect(clear, &QAction::triggered, this, &AddressSources::ClearHistory);
  return historyMenu_;
}

void AddressSources::ShowHistory() {
  QMenu* menu = HistoryMenu();
  // The menu is at least as wide as the box and opens just under the box's bottom-left corner.
  menu->setMinimumWidth(box_->width());
  menu->popup(box_->mapToGlobal(QPoint(0, box_->height())));
}

QString AddressSources::AddressInDrop(const QMimeData* data) {
  if (data == nullptr) return {};
  if (data->hasUrls()) {
    // Only an http or https URL with a host counts, and the first one wins. A file URL followed by
    // an http one gives the http one.
    for (const QUrl& url : data->urls()) {
      const QString scheme = url.scheme().toLower();
      if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
        return url.toString();
      }
    }
    // URLs were offered but none is a web address, so the drop is refused without looking at its
    // text.
    return {};
  }
  if (!data->hasText()) return {};
  const std::optional<std::string> address = WebAddressIn(data->text().toStdString());
  return address ? QString::fromStdString(*address) : QString();
}

void AddressSources::ClipboardChanged() {
  // Nothing happens when the watch is off or when the clipboard holds the program's own copy, so
  // copying from the program starts no analysis.
  if (!watchAction_->isChecked() || ClipboardHoldsOwnCopy()) return;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const std::optional<std::string> found = WebAddressIn(clipboard->text().toStdString());
  if (!found) return;
  const QString address = QString::fromStdString(*found);
  // The address already in the box, or one taken earlier this run, is not analysed again. watched_
  // is never cleared, so each address is taken at most once per run.
  if (address == box_->text().trimmed() || watched_.contains(address)) return;
  watched_.insert(address);
  Take(address);
}

void AddressSources::Take(const QString& address) {
  box_->setText(address);
  // The analysis waits for its answer with the events running: it starts
  // once the drop or the clipboard's signal has been handled.
  QTimer::singleShot(0, this, [this] { analyse_(); });
}

bool AddressSources::eventFilter(QObject* watched, QEvent* event) {
  // Only drag, drop and history keys are handled here; every other event goes on to QObject's
  // default.
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Read on enter and on each move, so dragAddress_ holds the latest. Accepting the action
        // is what lets Qt deliver the drop.
        dragAddress_ = AddressInDrop(drag->mimeData());
        if (!dragAddress_.isEmpty()) {
          drag->acceptProposedAction();
          return true;
        }
        // A drag without a web address is left unaccepted, so the window refuses it.
        break;
      }
      // A drag that leaves forgets its address, so a later drop reads its own data.
      case QEvent::DragLeave: dragAddress_.clear(); break;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The address read while the drag moved over the window is this
        // drop's: it is not asked of the other program again, which may no
        // longer answer once the button is released.
        const QString taken = dragAddress_.isEmpty() ? AddressInDrop(drop->mimeData()) : dragAddress_;
        // Cleared before use, so the next drag starts empty.
        dragAddress_.clear();
        if (!taken.isEmpty()) {
          Take(taken);
          drop->acceptProposedAction();
          return true;
        }
        break;
      }
      default: break;
    }
  } else if (watched == box_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Alt+Down or F4 opens the history. The key is consumed, so the box does not act on it too.
    if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) || key->key() == Qt::Key_F4) {
      ShowHistory();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
