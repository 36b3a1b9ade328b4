// What an errno value means, said to the user in GBK.
#pragma once

#include "text/text.h"

// The error reported for a file that exists but is not a regular file (a
// pipe, a socket, a device): outside the range of errno values.
inline constexpr int kNotARegularFile = 4096;

// The reason an errno value (or kNotARegularFile) stands for, in GBK, as
// "磁盘空间不足"; unknown values are named by their symbol, as "系统错误 EBADMSG",
// or by their number.
Text ErrorReason(int error);
