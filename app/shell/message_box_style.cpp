/*
 * Maps a message style to Qt's icon and standard buttons, picking out the icon and button parts
 * with their masks.
 */
#include "app/shell/message_box_style.h"

QMessageBox::Icon MessageIconOf(int style) {
  switch (style & kMessageIconMask) {
    case kErrorStyle: return QMessageBox::Critical;
    case kQuestionStyle: return QMessageBox::Question;
    case kWarningStyle: return QMessageBox::Warning;
    case kInformationStyle: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons MessageButtonsOf(int style) {
  // Button sets are numbered 0 to 5 once masked; a value of 4, for example, gives Yes and No, and
  // any other value gives NoButton, which OwnerMessageBox treats as a box it cannot show.
  switch (style & kMessageButtonsMask) {
    case 0: return QMessageBox::Ok;
    case 1: return QMessageBox::Ok | QMessageBox::Cancel;
    case 2: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4: return QMessageBox::Yes | QMessageBox::No;
    case 5: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::NoButton;
  }
}
