/*
 * Shows a message box over an owner window and turns the pressed button into a number.
 * OwnerMessageBox builds the box from the style's icon and buttons and finds the owner widget. It
 * then hands the box to the presenter set through SetOwnerBoxPresenter, or runs it modally when
 * none is set.
 */
#include "app/shell/owner_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "app/shell/message_box_style.h"
#include "app/shell/owner_window.h"
#include "app/shell/qt_text.h"
#include "app/shell/window_list.h"

namespace {

// A function-local static, empty until SetOwnerBoxPresenter stores a presenter.
OwnerBoxPresenter& Presenter() {
  static OwnerBoxPresenter presenter;
  return presenter;
}

QAbstractButton* ShowModally(QMessageBox& box) {
  box.exec();
  return box.clickedButton();
}

// The result for a pressed button: the system's button code less one.
int ResultOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return 0;
    case QMessageBox::Cancel: return 1;
    case QMessageBox::Abort: return 2;
    case QMessageBox::Retry: return 3;
    case QMessageBox::Ignore: return 4;
    case QMessageBox::Yes: return 5;
    case QMessageBox::No: return 6;
    default: return -1;
  }
}

}  // namespace

int OwnerMessageBox(std::string_view gbkText, int style, std::string_view gbkTitle,
                    std::optional<WindowHandle> owner) {
  // A box needs a widget application; with only a core application the call returns -1.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return -1;
  const QMessageBox::StandardButtons buttons = MessageButtonsOf(style);
  if (buttons == QMessageBox::NoButton) return -1;
  const WindowHandle ownerHandle = owner.has_value() ? *owner : FindProcessWindow(Windows().CurrentProcessId());
  // A handle that belongs to no widget of this program gives a null owner and an application-modal
  // box.
  QWidget* ownerWidget = ownerHandle == 0 ? nullptr : QWidget::find(static_cast<WId>(ownerHandle));

  QMessageBox box(MessageIconOf(style), FromGbk(gbkTitle), FromGbk(gbkText), buttons, ownerWidget);
  // An owned box blocks its owner only; one without owner the whole program.
  box.setWindowModality(ownerWidget != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  QAbstractButton* pressed = Presenter() ? Presenter()(box) : ShowModally(box);
  // A box closed without a button gives null here and returns -1.
  return pressed == nullptr ? -1 : ResultOf(box.standardButton(pressed));
}

void SetOwnerBoxPresenter(OwnerBoxPresenter presenter) { Presenter() = std::move(presenter); }
