#include "service/answer_writer.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"
#include "text/gbk_literal.h"

namespace {

TEST(AnswerPage, ReadsBackAsTheTitleAndTheLinksInOrder) {
  const std::string page = AnswerPage("测试视频", {{"http://a/1.mp4", {}}, {"http://a/2.mp4?x=1&y=2", {}}});
  const PageRows rows = ExtractRows(page);
  EXPECT_EQ(rows.title, Gbk("测试视频"));
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[0].address, "http://a/1.mp4");
  EXPECT_EQ(rows.rows[1].address, "http://a/2.mp4?x=1&y=2");
  EXPECT_NE(page.find("<a href=\"http://a/1.mp4\" target=\"_blank\">1</a>"), std::string::npos);
}

TEST(AnswerPage, TitlesCannotBreakThePage) {
  struct Case {
    const char* name;
    std::string title;
    std::string expected;  // GBK
  };
  const Case cases[] = {
      {"double quote", "say \"hi\"", "say 'hi'"},
      {"backslash", "a\\b", "a/b"},
      {"line breaks", "a\r\nb\tc", "a  b c"},
      {"joint of the page's script", "a\" + \"b", "a' + 'b"},
      {"end of the title line", "x\";", "x';"},
      {"link mark inside", "<a href=\"y\" target=\"_blank\"", "<a href='y' target='_blank'"},
      {"outside gbk", "emoji 😀 and ☃", "emoji ? and ?"},
      {"invalid utf-8", std::string("a\xFF" "b"), "a?b"},
      {"chinese", "中文标题", Gbk("中文标题")},
      {"zero byte", std::string("a\0b", 3), "a b"},
      {"end of the script", "</script><script>alert(1)</script>", "</script><script>alert(1)</script>"},
      {"markup and entities", "Tom & Jerry <b>&lt;", "Tom & Jerry <b>&lt;"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string page = AnswerPage(row.title, {{"http://a/1", {}}});
    const PageRows rows = ExtractRows(page);
    EXPECT_EQ(rows.title, row.expected);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].address, "http://a/1");
    EXPECT_EQ(page.find('\0'), std::string::npos);
  }
}

TEST(AnswerPage, ATitleCannotEndTheScriptOrStartMarkup) {
  const std::string page = AnswerPage("</script><script>alert(document.domain)</script><!-- & -->", {});
  EXPECT_EQ(page.find("<script>"), page.rfind("<script>"));
  EXPECT_EQ(page.find("</script>"), page.rfind("</script>"));
  const std::size_t scriptStart = page.find("<script>") + 8;
  const std::string script = page.substr(scriptStart, page.find("</script>") - scriptStart);
  EXPECT_EQ(script.find_first_of("<>&"), std::string::npos) << script;
  EXPECT_NE(script.find("\\x3C/script\\x3E"), std::string::npos) << script;
}

TEST(AnswerPage, StaysWithinItsBounds) {
  const std::vector<AnswerLink> links(5, AnswerLink{"http://a/segment.ts", {{"Referer", std::string(1000, 'r')}}});
  const std::optional<std::string> whole = BoundedAnswerPage("t", links, AnswerBounds{5, 1u << 20});
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, AnswerPage("t", links));
  EXPECT_FALSE(BoundedAnswerPage("t", links, AnswerBounds{4, 1u << 20}));
  EXPECT_FALSE(BoundedAnswerPage("t", links, AnswerBounds{5, whole->size() - 1}));
  EXPECT_TRUE(BoundedAnswerPage("t", links, AnswerBounds{5, whole->size()}));
}

TEST(AnswerPage, LinksAreEncodedWhereTheyMustBe) {
  struct Case {
    const char* name;
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "https://h/p/v.mp4?a=1&b=%20", "https://h/p/v.mp4?a=1&b=%20"},
      {"quote", "http://h/a\"b", "http://h/a%22b"},
      {"mark inside", "http://h/\" target=\"_blank\"", "http://h/%22%20target=%22_blank%22"},
      {"blank and angle brackets", "http://h/a b<c>", "http://h/a%20b%3Cc%3E"},
      {"utf-8", "http://h/视", "http://h/%E8%A7%86"},
      {"line break", "http://h/a\nb", "http://h/a%0Ab"},
      {"backslash and braces", "http://h/\\{|}^`", "http://h/%5C%7B%7C%7D%5E%60"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const PageRows rows = ExtractRows(AnswerPage("t", {{row.url, {}}}));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].address, row.expected);
  }
}

TEST(AnswerPage, HeadersFollowTheTargetInTheAgreedForm) {
  const std::string page =
      AnswerPage("t", {{"http://h/1", {{"User-Agent", "Mozilla/5.0 (X)"}, {"Referer", "http://h/p?a=b"}}},
                       {"http://h/2", {}}});
  EXPECT_NE(page.find("<a href=\"http://h/1\" target=\"_blank\" data-headers=\""
                      "User-Agent%3A%20Mozilla%2F5.0%20%28X%29%0A"
                      "Referer%3A%20http%3A%2F%2Fh%2Fp%3Fa%3Db%0A\">1</a>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<a href=\"http://h/2\" target=\"_blank\">2</a>"), std::string::npos);
}

TEST(AnswerHeaders, EncodesGbkBytesAndDropsLineBreaks) {
  EXPECT_EQ(AnswerHeaders({{"X-Name", "中"}}), "X-Name%3A%20%D6%D0%0A");
  EXPECT_EQ(AnswerHeaders({{"A", "1\r\nB: 2"}}), "A%3A%201%20%20B%3A%202%0A");
  EXPECT_EQ(AnswerHeaders({{"A", "~._-"}}), "A%3A%20~._-%0A");
  EXPECT_EQ(AnswerHeaders({}), "");
}

TEST(FailurePage, HasOnlyATitleWithTheReasonAndTheError) {
  const std::string page = FailurePage("解析失败", "ERROR: Unsupported URL: http://h/\"x\"");
  const PageRows rows = ExtractRows(page);
  EXPECT_TRUE(rows.links.Count() == 0);
  EXPECT_EQ(rows.title, Gbk("解析失败：ERROR: Unsupported URL: http://h/'x'"));
  EXPECT_EQ(ExtractRows(FailurePage("没有找到视频")).title, Gbk("没有找到视频"));
}

}  // namespace
