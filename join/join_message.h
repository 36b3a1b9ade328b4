// What the merge window tells the user about a join, in GBK.
#pragma once

#include "join/join_files.h"
#include "text/text.h"

// For a failed join: which file and why, as
// "无法按格式合并“/a/2.mp4”：第 1 路流的画面大小不同（…）"; the path in GBK, with "?"
// for characters GBK lacks. Empty after success or cancelling.
Text JoinFailureMessage(const JoinResult& result);
