// A message box style (platform/message_style.h) as Qt's icon and buttons.
#pragma once

#include <QMessageBox>

#include "platform/message_style.h"

// The icon of a style; none for an icon this program does not know.
QMessageBox::Icon MessageIconOf(int style);

// The buttons of a style; none for a set this program does not know.
QMessageBox::StandardButtons MessageButtonsOf(int style);
