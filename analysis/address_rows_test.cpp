/*
 * Checks ExtractRows on pages built with the test page helpers: which links are dropped and how
 * the rest are numbered, titles written in joined parts, the title's script escapes, pages missing
 * a title or links, and links kept byte for byte. It also checks QueryAddress's prefix and its
 * encoding.
 */
#include "analysis/address_rows.h"

#include <gtest/gtest.h>

#include "analysis/test_answer_page.h"
#include "text/gbk_literal.h"

namespace {

// Keeps only id, title and address, so the comparisons ignore headers, stream and note.
std::vector<std::vector<Text>> Cells(const PageRows& page) {
  std::vector<std::vector<Text>> cells;
  for (const AddressRow& row : page.rows) cells.push_back({row.id, row.title, row.address});
  return cells;
}

TEST(ExtractRows, NumbersKeptLinksAndDropsFilteredOnes) {
  const std::string title = Gbk("视频 ");
  // Of the five links, the second and third hold lower-case "flvcd" and "taobao" and are dropped.
  // The upper-case and mixed-case ones are kept, and links still counts all five.
  const std::string page = AnswerTitleLine(title) + AnswerLink("http://a/1.flv") +
                           AnswerLink("http://flvcd.example/x") + AnswerLink("http://b/2.flv?from=taobao") +
                           AnswerLink("http://FLVCD.example/3") + AnswerLink("http://c/Taobao/4");
  const PageRows rows = ExtractRows(page);
  EXPECT_EQ(rows.links.Count(), 5);
  EXPECT_EQ(Cells(rows), (std::vector<std::vector<Text>>{
                             {"1", title, "http://a/1.flv"},
                             {"2", title, "http://FLVCD.example/3"},
                             {"3", title, "http://c/Taobao/4"},
                         }));
  EXPECT_EQ(rows.title, title);
}

TEST(ExtractRows, JoinsATitleWrittenInQuotedParts) {
  const PageRows rows = ExtractRows(AnswerTitleLine(Gbk("第一") + "\" + \"" + Gbk("第二") + " ") +
                                    AnswerLink("x"));
  // The trailing space after the joined parts is kept.
  EXPECT_EQ(rows.title, Gbk("第一第二") + " ");
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].title, rows.title);
}

TEST(ExtractRows, ReadsTheTitlesScriptEscapesBack) {
  const struct {
    const char* name;
    std::string written;
    std::string read;
  } rows[] = {
      {"markup", "\\x3Cb\\x3E \\x26", "<b> &"},
      {"lower case is not one of them", "\\x3c", "\\x3c"},
      {"after a double-byte character", Gbk("标题") + "\\x3C", Gbk("标题") + "<"},
      {"other escapes stay", "\\x41\\n", "\\x41\\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExtractRows(AnswerTitleLine(row.written) + AnswerLink("x")).title, row.read);
  }
}

TEST(ExtractRows, PagesWithoutTitleOrLinks) {
  const PageRows noTitle = ExtractRows(AnswerLink("http://a/1"));
  ASSERT_EQ(noTitle.rows.size(), 1u);
  EXPECT_EQ(noTitle.rows[0].title, "");

  const PageRows noLinks = ExtractRows(AnswerTitleLine("t"));
  EXPECT_TRUE(noLinks.rows.empty());
  EXPECT_EQ(noLinks.title, "t");

  const PageRows empty = ExtractRows("");
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.title, "");
}

TEST(ExtractRows, LinksAreKeptExactlyAsFound) {
  // "&amp;" is not unescaped, and each duplicate gets its own row and number.
  const PageRows rows = ExtractRows(AnswerLink("http://a/%E4%B8%AD?x=1&amp;y=2") + AnswerLink("http://a/dup") +
                                    AnswerLink("http://a/dup"));
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0].address, "http://a/%E4%B8%AD?x=1&amp;y=2");
  EXPECT_EQ(rows.rows[2].address, "http://a/dup");
  EXPECT_EQ(rows.rows[2].id, "3");
}

TEST(QueryAddress, AppendsTheEncodedAddress) {
  EXPECT_EQ(QueryAddress("ab", "http://h/parse.php?kw="), "http://h/parse.php?kw=%61%62");
  // The default prefix is the service address, and "a" encodes to "%61".
  EXPECT_EQ(QueryAddress("a").substr(0, 7), "http://");
  EXPECT_NE(QueryAddress("a").find("/parse.php?flag=&format=&kw=%61"), std::string::npos);
}

}  // namespace
