// Message boxes owned by one of the program's own windows.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "app/shell/program_state.h"
#include "platform/message_style.h"
#include "text/code_page.h"

class QAbstractButton;
class QMessageBox;

// The title of a box that names none, in GBK.
inline const Text kFriendlyReminder = Utf8ToGbk("友情提醒");

// Shows a modal box of `style` (platform/message_style.h) with the GBK text
// and title and waits until it is closed. `owner` is disabled while it shows; without one given, the owner is the
// program's visible top-level window that stands highest in the stacking
// order (FindProcessWindow of this process), and an owner of 0, or none found,
// shows the box without owner. Returns the button pressed: OK 0, Cancel 1,
// Abort 2, Retry 3, Ignore 4, Yes 5, No 6; -1 when the box cannot be shown
// (no application, a button set not listed above) or was closed without one.
int OwnerMessageBox(std::string_view gbkText, int style = kInformationStyle,
                    std::string_view gbkTitle = kFriendlyReminder,
                    std::optional<WindowHandle> owner = std::nullopt);

// Presents a prepared box, waiting as long as it shows, and returns the button
// pressed (null: none). The box's parent is its owner.
using OwnerBoxPresenter = std::function<QAbstractButton*(QMessageBox& box)>;

// Makes `presenter` the one that shows owned boxes, so that tests never block;
// an empty one restores the modal default.
void SetOwnerBoxPresenter(OwnerBoxPresenter presenter);
