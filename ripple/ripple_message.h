// The library's one message: the failure of E_WaveInit, in a message box
// owned by the window it was given.
#pragma once

#include <QWidget>
#include <string_view>

#include "text/text.h"

// The failure of E_WaveInit, "初始化水波对象错误!", in GBK. Made when asked:
// the library runs nothing of its own when it is loaded.
Text WaveInitFailedMessage();

inline constexpr std::string_view kWaveErrorCaption = "Error";

// Receives a message in place of the message box: its owner and the GBK
// message and caption. Tests install one so that they never block.
using RippleMessageSink = void (*)(QWidget* owner, std::string_view gbkMessage, std::string_view gbkCaption);

// Makes `sink` receive the messages from now on; null restores the message box.
void SetRippleMessageSink(RippleMessageSink sink);

// A modal error box with one OK button, owned by `owner` (may be null), or the
// installed sink; returns when it has been closed.
void ShowRippleMessage(QWidget* owner, std::string_view gbkMessage, std::string_view gbkCaption);
