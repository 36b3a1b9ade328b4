#include "analysis/link_headers.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"
#include "analysis/test_answer_page.h"
#include "text/gbk_literal.h"

namespace {

TEST(DecodeHeaderLines, KeepsWellFormedLinesAndDropsTheRest) {
  struct Row {
    const char* name;
    std::string encoded;
    std::string lines;
  };
  const std::vector<Row> rows = {
      {"one line", "Referer%3A%20http%3A%2F%2Fh%2F%0A", "Referer: http://h/\r\n"},
      {"two lines", EncodeHeaderLines("Referer: http://h/\nUser-Agent: UA 1.0\n"),
       "Referer: http://h/\r\nUser-Agent: UA 1.0\r\n"},
      {"lower-case hex", "A%3a%20b%0a", "A: b\r\n"},
      {"value without a space", EncodeHeaderLines("Cookie:a=1\n"), "Cookie: a=1\r\n"},
      {"empty value", EncodeHeaderLines("X-Empty:\n"), "X-Empty: \r\n"},
      {"gbk value", EncodeHeaderLines(Gbk("X-Title: 视频\n")), Gbk("X-Title: 视频\r\n")},
      {"carriage return inside is dropped", EncodeHeaderLines("A: 1\rB: 2\nC: 3\n"), "C: 3\r\n"},
      {"line ending in CR LF is dropped", EncodeHeaderLines("A: 1\r\nC: 3\n"), "C: 3\r\n"},
      {"zero byte is dropped", "A%3A%201%00%0AC%3A%203%0A", "C: 3\r\n"},
      {"no name", EncodeHeaderLines(": x\nC: 3\n"), "C: 3\r\n"},
      {"no colon", EncodeHeaderLines("Referer http://h/\nC: 3\n"), "C: 3\r\n"},
      {"space in the name", EncodeHeaderLines("Bad Name: x\nC: 3\n"), "C: 3\r\n"},
      {"last line without line feed", EncodeHeaderLines("A: 1\nB: 2"), "A: 1\r\n"},
      {"byte that must be encoded", "A:%201%0A", ""},
      {"broken escape", "A%3A%201%0", ""},
      {"bad hex", "A%3A%201%0G", ""},
      {"quote", "A%3A%20\"%0A", ""},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeHeaderLines(row.encoded), row.lines);
  }
}

TEST(EncodeHeaderLines, EncodesEverythingButUnreservedBytes) {
  EXPECT_EQ(EncodeHeaderLines("Referer: http://h/\n"), "Referer%3A%20http%3A%2F%2Fh%2F%0A");
  EXPECT_EQ(EncodeHeaderLines("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(EncodeHeaderLines("\xCA\xD3"), "%CA%D3");
}

TEST(ExtractRows, CarriesEachTagsHeaders) {
  struct Row {
    const char* name;
    std::string page;
    std::vector<std::string> addresses;
    std::vector<std::string> headers;
  };
  const std::string link = "<a href=\"http://h/v.mp4\" target=\"_blank\"";
  const std::vector<Row> rows = {
      {"the example tag",
       "<a href=\"http://h/v.mp4\" target=\"_blank\" data-headers=\"Referer%3A%20http%3A%2F%2Fh%2F%0A\">1</a>",
       {"http://h/v.mp4"},
       {"Referer: http://h/\r\n"}},
      {"built page",
       AnswerPage("t", {{"http://a/1", "Referer: http://a/\nUser-Agent: U\n"}, {"http://a/2", ""},
                        {"http://flvcd/x", "Referer: x\n"}, {"http://a/3", "Cookie: k=v\n"}}),
       {"http://a/1", "http://a/2", "http://a/3"},
       {"Referer: http://a/\r\nUser-Agent: U\r\n", "", "Cookie: k=v\r\n"}},
      {"no attribute", link + ">1</a>", {"http://h/v.mp4"}, {""}},
      {"attribute not right after the link", link + " class=\"x\" data-headers=\"A%3A%201%0A\">1</a>",
       {"http://h/v.mp4"}, {""}},
      {"malformed attribute", link + " data-headers=\"A: 1\">1</a>", {"http://h/v.mp4"}, {""}},
      {"unclosed attribute", link + " data-headers=\"A%3A%201%0A", {"http://h/v.mp4"}, {""}},
      {"injection attempt", link + " data-headers=\"" + EncodeHeaderLines("A: 1\rEvil: 1\nB: 2\n") + "\">",
       {"http://h/v.mp4"}, {"B: 2\r\n"}},
      {"delimiter in other letter case",
       "<A HREF=\"http://h/1\" TARGET=\"_BLANK\" data-headers=\"A%3A%201%0A\">",
       {"http://h/1"}, {"A: 1\r\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PageRows page = ExtractRows(row.page);
    std::vector<std::string> addresses;
    std::vector<std::string> headers;
    for (const AddressRow& address : page.rows) {
      addresses.push_back(address.address);
      headers.push_back(address.headers);
    }
    EXPECT_EQ(addresses, row.addresses);
    EXPECT_EQ(headers, row.headers);
  }
}

TEST(ExtractRows, HeadersChangeNeitherLinksNorTitle) {
  const std::string title = Gbk("标题 ");
  const std::vector<AnswerPageLink> with = {{"http://a/1", "Referer: http://a/\n"},
                                            {"http://a/2", "User-Agent: U\n"}};
  const std::vector<AnswerPageLink> without = {{"http://a/1", ""}, {"http://a/2", ""}};
  const PageRows a = ExtractRows(AnswerPage(title, with));
  const PageRows b = ExtractRows(AnswerPage(title, without));
  ASSERT_EQ(a.rows.size(), 2u);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_EQ(a.title, title);
  EXPECT_EQ(b.title, title);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a.rows[i].id, b.rows[i].id);
    EXPECT_EQ(a.rows[i].address, b.rows[i].address);
    EXPECT_EQ(a.rows[i].title, b.rows[i].title);
  }
}

}  // namespace
