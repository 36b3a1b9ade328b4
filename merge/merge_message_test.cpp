/*
 * Compares each message with its expected text written in UTF-8 and turned into GBK, including a
 * path with a character GBK lacks. It also checks known errno values against their reasons and
 * checks that results without a failure give an empty message.
 */
#include "merge/merge_message.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "text/gbk_literal.h"

namespace {

TEST(MergedMessage, IsTheFixedText) {
  EXPECT_EQ(MergedMessage(), Gbk("已经合并视频到运行目录下，名称为【合并后的视频】"));
}

TEST(MergedMessageNaming, GivesTheFullPathInGbk) {
  EXPECT_EQ(MergedMessageNaming("/home/u/视频/合并后的视频.mp4"), Gbk("已经合并视频到【/home/u/视频/合并后的视频.mp4】"));
  // The Korean folder name is not in GBK, so it appears as "?" in the message.
  EXPECT_EQ(MergedMessageNaming("/home/u/한/out.ts"), Gbk("已经合并视频到【/home/u/?/out.ts】"));
}

// Each known errno has its own reason. EBADMSG falls back to its symbolic name, the byte count
// never shows, and merged or cancelled results give an empty message whatever their file.
TEST(MergeFailureMessage, NamesTheFileAndTheReason) {
  const struct {
    MergeStatus status;
    const char* file;
    int error;
    int bytes;
    std::string expected;  // UTF-8
  } cases[] = {
      {MergeStatus::kReadFailed, "/v/a.mp4", ENOENT, 0, "无法读取文件“/v/a.mp4”：文件或文件夹不存在"},
      {MergeStatus::kReadFailed, "/v/视频.mp4", EACCES, 0, "无法读取文件“/v/视频.mp4”：没有访问权限"},
      {MergeStatus::kWriteFailed, "/run/out.", ENOSPC, 7, "无法写入文件“/run/out.”：磁盘空间不足"},
      {MergeStatus::kWriteFailed, "/run/out.", EROFS, 0, "无法写入文件“/run/out.”：磁盘是只读的"},
      {MergeStatus::kWriteFailed, "/run/한.ts", EIO, 0, "无法写入文件“/run/?.ts”：读写磁盘时出错"},
      {MergeStatus::kReadFailed, "/x", EBADMSG, 0, "无法读取文件“/x”：系统错误 EBADMSG"},
      {MergeStatus::kMerged, "/run/out.", 0, 3, ""},
      {MergeStatus::kCancelled, "", 0, 3, ""},
  };
  for (const auto& c : cases) {
    const MergeResult result{c.status, c.file, c.error, c.bytes};
    EXPECT_EQ(MergeFailureMessage(result), Gbk(c.expected)) << c.expected;
  }
}

}  // namespace
