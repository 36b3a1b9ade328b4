/*
 * Tests the header attribute from both ends. DecodeHeaderLines and SplitHeaderLines run against
 * tables of good and bad input, and EncodeHeaderLines against fixed strings. A round trip runs
 * through all three, and ExtractRows runs on whole pages to show that each row carries only its
 * own tag's headers and that headers leave links and titles alone. Every table case is named with
 * SCOPED_TRACE, so a failure points at its row.
 */
#include "analysis/link_headers.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"
#include "analysis/test_answer_page.h"
#include "text/gbk_literal.h"

namespace {

// A malformed encoding (the last five rows) must empty everything, while a bad line drops only
// itself and the lines after it survive.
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
  // Rows are checked in table order; each failure report carries the row's name.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeHeaderLines(row.encoded), row.lines);
  }
}

// Only A-Z a-z 0-9 - . _ ~ pass through unchanged.
TEST(EncodeHeaderLines, EncodesEverythingButUnreservedBytes) {
  EXPECT_EQ(EncodeHeaderLines("Referer: http://h/\n"), "Referer%3A%20http%3A%2F%2Fh%2F%0A");
  EXPECT_EQ(EncodeHeaderLines("aZ09-._~"), "aZ09-._~");
  // Both bytes of one GBK character lie above 0x7F and come out as %XX with capital hex digits.
  EXPECT_EQ(EncodeHeaderLines("\xCA\xD3"), "%CA%D3");
}

// Input lines may end in "\r\n" or a lone "\n", and the last line may be unended.
TEST(SplitHeaderLines, GivesEachLineAsNameAndValue) {
  struct Row {
    const char* name;
    std::string lines;
    HeaderFields fields;
  };
  const std::vector<Row> rows = {
      {"decoded lines", "Referer: http://h/\r\nUser-Agent: UA 1.0\r\n",
       {{"Referer", "http://h/"}, {"User-Agent", "UA 1.0"}}},
      {"lone line feeds, last line unended", "A: 1\nB: 2", {{"A", "1"}, {"B", "2"}}},
      {"value without a space, blanks trimmed", "Cookie:a=1\r\nX:\t 2 \r\n", {{"Cookie", "a=1"}, {"X", "2 "}}},
      {"empty value", "X-Empty: \r\n", {{"X-Empty", ""}}},
      {"a colon in the value", "Referer: http://h:8/\r\n", {{"Referer", "http://h:8/"}}},
      {"gbk value", Gbk("X-Title: 视频\r\n"), {{"X-Title", Gbk("视频")}}},
      {"no name", ": x\r\nC: 3\r\n", {{"C", "3"}}},
      {"no colon", "Referer\r\nC: 3\r\n", {{"C", "3"}}},
      {"carriage return inside", "A: 1\rB: 2\r\nC: 3\r\n", {{"C", "3"}}},
      {"empty lines", "\r\n\n", {}},
      {"nothing", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SplitHeaderLines(row.lines), row.fields);
  }
  // HeaderLineText adds no line end.
  EXPECT_EQ(HeaderLineText({"Referer", "http://h/"}), "Referer: http://h/");
}

// Lines written with "\n" are encoded, decoded to "\r\n" lines and split, and must come back as
// the same three fields.
TEST(SplitHeaderLines, ReadsBackWhatTheAnswerCarried) {
  const Text lines = Gbk("Referer: http://h/\nUser-Agent: UA 1.0\nX-Title: 视频\n");
  const HeaderFields fields = SplitHeaderLines(DecodeHeaderLines(EncodeHeaderLines(lines)));
  const HeaderFields expected = {{"Referer", "http://h/"}, {"User-Agent", "UA 1.0"}, {"X-Title", Gbk("视频")}};
  EXPECT_EQ(fields, expected);
}

// Headers are listed parallel to addresses; an empty string means that row got no headers.
TEST(ExtractRows, CarriesEachTagsHeaders) {
  struct Row {
    const char* name;
    std::string page;
    std::vector<std::string> addresses;
    std::vector<std::string> headers;
  };
  // The link ends at the closing quote of target, which is where linkEnd points and where
  // data-headers must begin.
  const std::string link = "<a href=\"http://h/v.mp4\" target=\"_blank\"";
  // In the built page the third link is expected to yield no row, so three header strings match
  // three addresses. In the injection row the CR drops the first line, so "Evil: 1" never becomes
  // a header of its own.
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
  // Addresses and headers are gathered in row order and compared as whole lists.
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

// The same links with and without headers must give equal ids, addresses and row titles, and the
// page title, trailing blank included, must be unchanged.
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
  // Rows are compared index by index, so both pages must list them in the same order.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a.rows[i].id, b.rows[i].id);
    EXPECT_EQ(a.rows[i].address, b.rows[i].address);
    EXPECT_EQ(a.rows[i].title, b.rows[i].title);
  }
}

}  // namespace
