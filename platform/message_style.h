// The styles of the program's message boxes, as the flags of the system's
// message boxes: the buttons in the low four bits, the icon above them.
#pragma once

// Buttons: 0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No,
// 5 Retry Cancel.
inline constexpr int kMessageButtonsMask = 0x0F;
inline constexpr int kMessageIconMask = 0xF0;

inline constexpr int kPlainStyle = 0x00;        // no icon, OK
inline constexpr int kErrorStyle = 0x10;        // error icon, OK
inline constexpr int kQuestionStyle = 0x20;     // question icon, OK
inline constexpr int kWarningStyle = 0x30;      // warning icon, OK
inline constexpr int kInformationStyle = 0x40;  // information icon, OK
