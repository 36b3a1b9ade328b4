/*
 * Checks one table entry, the number fallback for a value without an errno symbol, and the
 * program's own non-errno code.
 */
#include "platform/error_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "text/gbk_literal.h"

namespace {

TEST(ErrorReason, NamesUnknownValuesByNumber) {
  EXPECT_EQ(ErrorReason(EISDIR), Gbk("这是一个文件夹"));
  EXPECT_EQ(ErrorReason(99999), Gbk("系统错误 99999"));
  EXPECT_EQ(ErrorReason(kNotARegularFile), Gbk("这不是普通文件（管道、套接字或设备）"));
}

}  // namespace
