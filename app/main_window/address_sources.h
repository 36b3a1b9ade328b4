// The ways an address comes into the main window's address box besides being
// typed and sent with "分析": Enter in the box, a link dropped on the window,
// a web address copied elsewhere while "监视剪贴板" is on, and the drop-down
// of the addresses analysed before, kept across starts.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QWidget;

class AddressSources : public QObject {
  Q_OBJECT

 public:
  // Watches drops on `window` and Enter in `box` (both must outlive this);
  // `analyse` analyses the box's text. Reads the kept history and the
  // clipboard watch's choice (off unless it was turned on).
  AddressSources(QWidget* window, QLineEdit* box, std::function<void()> analyse);

  // Puts `address` first in the history and keeps it for the next start.
  void Remember(const QString& address);
  // The kept addresses, newest first; at most kHistoryLength.
  QStringList History() const;
  // Forgets every kept address.
  void ClearHistory();

  // The drop-down's menu, made anew from the history: one entry an address
  // (choosing it puts it in the box), then "清除历史".
  QMenu* HistoryMenu();
  // Opens HistoryMenu below the box.
  void ShowHistory();
  // The drop-down arrow at the box's right end.
  QAction* historyButton() const { return historyButton_; }

  // "监视剪贴板": checkable; its choice is kept for the next start.
  QAction* watchAction() const { return watchAction_; }

  // The web address a drop brings: the first http or https address of its
  // text/uri-list, else its text when that is one web address; empty
  // otherwise.
  static QString AddressInDrop(const QMimeData* data);
  // What the clipboard watch does when the clipboard changes: a web address
  // that another program copied, that differs from the box's text and that
  // the watch has not taken before is put in the box and analysed.
  void ClipboardChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Fills the box with `address` and analyses it once the current event ends.
  void Take(const QString& address);

  QWidget* window_;
  QLineEdit* box_;
  std::function<void()> analyse_;
  QAction* historyButton_;
  QAction* watchAction_;
  QMenu* historyMenu_;
  QSet<QString> watched_;  // the addresses the clipboard watch took this run
  QString dragAddress_;    // the web address of the drag over the window, if any
};
