/*
 * Turns a join result into the message shown in the merge window: nothing for a successful or
 * cancelled join, a write failure naming the output file, and for the other failures a "cannot
 * join" line that names the file when one is set.
 */
#include "join/join_message.h"

#include "text/code_page.h"

Text JoinFailureMessage(const JoinResult& result) {
  switch (result.status) {
    case JoinStatus::kJoined:
    case JoinStatus::kCancelled: return Text();
    case JoinStatus::kWriteFailed:
      // The file is converted from UTF-8 and the prefix words to GBK; result.message is already
      // converted and is appended as it is.
      return Utf8ToGbk("无法写入文件“") + Utf8ToAnsi(result.file) + Utf8ToGbk("”：") + result.message;
    case JoinStatus::kUnreadable:
    case JoinStatus::kRefused:
    case JoinStatus::kMismatch: break;
  }
  // A failure not tied to one file, such as an empty list, has no file and is worded without
  // quotes.
  if (result.file.empty()) return Utf8ToGbk("无法按格式合并：") + result.message;
  return Utf8ToGbk("无法按格式合并“") + Utf8ToAnsi(result.file) + Utf8ToGbk("”：") + result.message;
}
