#include "merge/merge_message.h"

#include <string_view>

#include "platform/error_reason.h"
#include "text/code_page.h"

namespace {

// "已经合并视频到运行目录下，名称为【合并后的视频】"
constexpr std::string_view kMerged =
    "\xD2\xD1\xBE\xAD\xBA\xCF\xB2\xA2\xCA\xD3\xC6\xB5\xB5\xBD\xD4\xCB\xD0\xD0\xC4\xBF\xC2\xBC\xCF\xC2\xA3\xAC\xC3\xFB\xB3\xC6\xCE\xAA\xA1\xBE\xBA\xCF\xB2\xA2\xBA\xF3\xB5\xC4\xCA\xD3\xC6\xB5\xA1\xBF";
// "已经合并视频到【" and "】"
constexpr std::string_view kMergedTo = "\xD2\xD1\xBE\xAD\xBA\xCF\xB2\xA2\xCA\xD3\xC6\xB5\xB5\xBD\xA1\xBE";
constexpr std::string_view kMergedToEnd = "\xA1\xBF";
// "无法读取文件“"
constexpr std::string_view kCannotRead = "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCE\xC4\xBC\xFE\xA1\xB0";
// "无法写入文件“"
constexpr std::string_view kCannotWrite = "\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xCE\xC4\xBC\xFE\xA1\xB0";
// "”："
constexpr std::string_view kReasonFollows = "\xA1\xB1\xA3\xBA";
}  // namespace

Text MergedMessage() { return Text(kMerged); }

Text MergedMessageNaming(const Path& file) { return Text(kMergedTo) + Utf8ToAnsi(file) + Text(kMergedToEnd); }

Text MergeFailureMessage(const MergeResult& result) {
  std::string_view opening;
  switch (result.status) {
    case MergeStatus::kReadFailed: opening = kCannotRead; break;
    case MergeStatus::kWriteFailed: opening = kCannotWrite; break;
    case MergeStatus::kMerged:
    case MergeStatus::kCancelled: return Text();
  }
  return Text(opening) + Utf8ToAnsi(result.file) + Text(kReasonFollows) + ErrorReason(result.error);
}
