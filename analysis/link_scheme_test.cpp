/*
 * Tests scheme reading and filtering. A table pairs each address with its expected scheme and
 * whether it may become a row. ExtractRows on a page of four links then shows that refused links
 * are reported with their scheme and kept out of the rows.
 */
#include "analysis/link_scheme.h"

#include <gtest/gtest.h>

#include "analysis/address_rows.h"
#include "analysis/test_answer_page.h"

namespace {

// Each row checks both functions, so the table also fixes which schemes are listable.
TEST(AddressScheme, NamesTheSchemeOfAnAddress) {
  const struct {
    const char* name;
    std::string address;
    std::string scheme;
    bool listable;
  } rows[] = {
      {"http", "http://a/1.mp4", "http", true},
      {"https in capitals", "HTTPS://a/1.mp4", "https", true},
      {"no scheme", "a.example/1.mp4", "", true},
      {"host and port", "localhost:8080/x.mp4", "", true},
      {"relative", "/videos/1.mp4", "", true},
      {"gopher", "gopher://127.0.0.1:6379/_CONFIG%20SET", "gopher", false},
      {"file", "file:///etc/hostname", "file", false},
      {"ftp", "ftp://h/x", "ftp", false},
      {"dict", "dict://127.0.0.1:11211/stat", "dict", false},
      {"javascript", "javascript:alert(1)", "javascript", false},
      {"data", "data:video/mp4;base64,AAAA", "data", false},
      {"behind blanks", " \tfile:///etc/passwd", "file", false},
      {"with plus and dot", "svn+ssh.x://h", "svn+ssh.x", false},
      {"digit first", "1http://a", "", true},
      {"empty", "", "", true},
  };
  // A failing row is named by SCOPED_TRACE.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AddressScheme(row.address), row.scheme);
    EXPECT_EQ(ListableAddress(row.address), row.listable);
  }
}

TEST(ExtractRows, RefusesLinksOfOtherSchemesAndKeepsTheRest) {
  const PageRows page = ExtractRows(AnswerTitleLine("t") + AnswerLink("http://a/1.mp4") +
                                    AnswerLink("gopher://127.0.0.1:6379/_x") + AnswerLink("file:///etc/hostname") +
                                    AnswerLink("https://a/2.mp4"));
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0].id, "1");
  EXPECT_EQ(page.rows[0].address, "http://a/1.mp4");
  // The https link is the fourth link but gets id "2", so refused links use no row number.
  EXPECT_EQ(page.rows[1].id, "2");
  EXPECT_EQ(page.rows[1].address, "https://a/2.mp4");
  // The refusals are kept in page order, gopher before file.
  ASSERT_EQ(page.refused.size(), 2u);
  EXPECT_EQ(page.refused[0].link, "gopher://127.0.0.1:6379/_x");
  EXPECT_EQ(page.refused[0].scheme, "gopher");
  EXPECT_EQ(page.refused[1].scheme, "file");
  // Refused links still count in the link list, which holds all four.
  EXPECT_EQ(page.links.Count(), 4);  // every link fragment stays in the link list
}

}  // namespace
