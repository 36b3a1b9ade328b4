/*
 * Maps an errno value to a reason for the user. The table is searched in order and the first match
 * is converted from UTF-8 to GBK. Values missing from the table get a generic prefix followed by
 * the errno symbol or, failing that, the number.
 */
#include "platform/error_reason.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace {

// Before the symbol of an errno value the table does not name.
constexpr std::string_view kSystemError = "系统错误 ";

struct Reason {
  int error;
  std::string_view text;  // UTF-8
};

constexpr Reason kReasons[] = {
    {ENOENT, "文件或文件夹不存在"},
    {EACCES, "没有访问权限"},
    {EPERM, "没有访问权限"},
    {ENOSPC, "磁盘空间不足"},
    {EDQUOT, "超出了磁盘配额"},
    {EISDIR, "这是一个文件夹"},
    {ENOTDIR, "路径中有一段不是文件夹"},
    {EROFS, "磁盘是只读的"},
    {EIO, "读写磁盘时出错"},
    {ENAMETOOLONG, "文件名太长"},
    {EFBIG, "文件太大"},
    {EMFILE, "打开的文件太多"},
    {ENFILE, "打开的文件太多"},
    {EBUSY, "文件正被使用"},
    {ETXTBSY, "文件正被使用"},
    {EEXIST, "同名文件已存在"},
    {ENOMEM, "内存不足"},
    {kNotARegularFile, "这不是普通文件（管道、套接字或设备）"},
};

}  // namespace

Text ErrorReason(int error) {
  for (const Reason& reason : kReasons) {
    if (reason.error == error) return Utf8ToGbk(reason.text);
  }
  // strerrorname_np returns a symbol such as "EBADMSG", or null for a value it does not know, such
  // as 99999.
  const char* symbol = ::strerrorname_np(error);
  return Utf8ToGbk(kSystemError) + (symbol != nullptr ? Text(symbol) : std::to_string(error));
}
