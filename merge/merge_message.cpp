/*
 * Builds the merge window's messages in GBK. The fixed texts are converted from UTF-8 once, when
 * the program starts, while paths pass through Utf8ToAnsi, which shows characters GBK lacks as
 * "?". A failure message joins an opening chosen by status, the path, a closing quote and colon,
 * and ErrorReason's wording of the errno.
 */
#include "merge/merge_message.h"

#include <string_view>

#include "platform/error_reason.h"
#include "text/code_page.h"

namespace {

// "已经合并视频到运行目录下，名称为【合并后的视频】"
const Text kMerged = Utf8ToGbk("已经合并视频到运行目录下，名称为【合并后的视频】");
// "已经合并视频到【" and "】"
const Text kMergedTo = Utf8ToGbk("已经合并视频到【");
const Text kMergedToEnd = Utf8ToGbk("】");
// "无法读取文件“"
const Text kCannotRead = Utf8ToGbk("无法读取文件“");
// "无法写入文件“"
const Text kCannotWrite = Utf8ToGbk("无法写入文件“");
// "”："
const Text kReasonFollows = Utf8ToGbk("”：");
}  // namespace

Text MergedMessage() { return Text(kMerged); }

Text MergedMessageNaming(const Path& file) { return Text(kMergedTo) + Utf8ToAnsi(file) + Text(kMergedToEnd); }

Text MergeFailureMessage(const MergeResult& result) {
  // A view into a namespace-scope Text, which stays valid because that constant lives as long as
  // the program.
  std::string_view opening;
  switch (result.status) {
    case MergeStatus::kReadFailed: opening = kCannotRead; break;
    case MergeStatus::kWriteFailed: opening = kCannotWrite; break;
    // A merge that succeeded or was cancelled has no failure to report, so the message is empty.
    case MergeStatus::kMerged:
    case MergeStatus::kCancelled: return Text();
  }
  return Text(opening) + Utf8ToAnsi(result.file) + Text(kReasonFollows) + ErrorReason(result.error);
}
