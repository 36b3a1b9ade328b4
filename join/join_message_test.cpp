/*
 * Checks the message for each join status, including success and cancelling, which give none, and
 * a failure with no file. Messages are written in UTF-8 and converted before comparing.
 */
#include "join/join_message.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace {

TEST(JoinFailureMessage, NamesTheFileAndTheReason) {
  const struct {
    const char* name;
    JoinResult result;
    std::string message;  // UTF-8
  } cases[] = {
      {"joined", {JoinStatus::kJoined, "/v/out.mp4", ""}, ""},
      {"cancelled", {JoinStatus::kCancelled, "", ""}, ""},
      {"mismatch", {JoinStatus::kMismatch, "/v/视频 - 2.mp4", Utf8ToAnsi("流的数目不同")},
       "无法按格式合并“/v/视频 - 2.mp4”：流的数目不同"},
      {"refused", {JoinStatus::kRefused, "/v/a.txt", Utf8ToAnsi("文件是空的")}, "无法按格式合并“/v/a.txt”：文件是空的"},
      {"unreadable", {JoinStatus::kUnreadable, "/v/a", Utf8ToAnsi("没有访问权限")}, "无法按格式合并“/v/a”：没有访问权限"},
      {"nothing listed", {JoinStatus::kRefused, "", Utf8ToAnsi("没有要合并的文件")}, "无法按格式合并：没有要合并的文件"},
      {"write", {JoinStatus::kWriteFailed, "/v/out.mp4", Utf8ToAnsi("磁盘空间不足")},
       "无法写入文件“/v/out.mp4”：磁盘空间不足"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE names the failing case, since every case shares this one assertion.
    EXPECT_EQ(JoinFailureMessage(c.result), Utf8ToAnsi(c.message));
  }
}

}  // namespace
