#include "service/address_check.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace {

TEST(CheckAddress, AcceptsWebAddressesInUtf8) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  };
  const Case cases[] = {
      {"http", "http://v.example/1", "http://v.example/1"},
      {"https", "https://v.example/a?b=c", "https://v.example/a?b=c"},
      {"scheme in capitals", "HTTP://v.example/", "HTTP://v.example/"},
      {"host only", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"blanks at the ends", "  http://v.example/  ", "http://v.example/"},
      {"chinese path", Gbk("http://v.example/视频"), "http://v.example/视频"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const AddressCheck check = CheckAddress(row.gbk);
    EXPECT_TRUE(check.accepted) << check.reason;
    EXPECT_EQ(check.address, row.utf8);
  }
}

TEST(CheckAddress, RefusesWhatIsNotAWebAddress) {
  struct Case {
    const char* name;
    std::string gbk;
  };
  const Case cases[] = {
      {"empty", ""},
      {"blanks", "   "},
      {"file", "file:///etc/passwd"},
      {"data", "data:text/html,<video src=x>"},
      {"javascript", "javascript:alert(1)"},
      {"ftp", "ftp://v.example/x"},
      {"no scheme", "v.example/1"},
      {"leading dash", "--exec=touch /tmp/x"},
      {"dash then url", "-http://v.example/"},
      {"line break", "http://v.example/\nx"},
      {"tab", "http://v.example/\tx"},
      {"zero byte", std::string("http://v.example/\0x", 19)},
      {"delete byte", "http://v.example/\x7F"},
      {"no host", "http:///path"},
      {"scheme only", "https://"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const AddressCheck check = CheckAddress(row.gbk);
    EXPECT_FALSE(check.accepted);
    EXPECT_FALSE(check.reason.empty());
    EXPECT_TRUE(check.address.empty());
  }
}

}  // namespace
