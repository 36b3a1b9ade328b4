#include "exports/clipboard_texts.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace {

TEST(ClipboardTexts, AddressesAndCurlCommand) {
  const std::vector<AddressRow> rows = {{"1", Gbk("标题"), "http://a/1", "User-Agent: U\r\n"}, {"2", "t", "http://a/2", ""}};
  EXPECT_EQ(AllAddresses(rows), "http://a/1\nhttp://a/2\n");
  EXPECT_EQ(CurlCommandText(rows[0]), Gbk("curl -fL --globoff --proto =http,https --proto-redir =http,https -H 'User-Agent: U' -o '标题 - 01.mp4' --url 'http://a/1'"));
}

}  // namespace
