/*
 * Checks TsvField's escaping, and checks WriteRows' TSV and JSON output by writing into a memory
 * stream and comparing the exact bytes. RowsOf builds a page whose rows are numbered from 1 and
 * all share the page title. Written captures the output and also expects WriteRows to report
 * success.
 */
#include "cli/links_output.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "text/gbk_literal.h"

namespace {

TEST(TsvField, EscapesWhatWouldBreakARow) {
  const struct {
    const char* name;
    std::string field;
    std::string written;
  } cases[] = {
      {"plain", "http://a/1?x=y", "http://a/1?x=y"},
      {"tab", "a\tb", "a\\tb"},
      {"line breaks", "a\r\nb\n", "a\\r\\nb\\n"},
      {"backslash first", "C:\\t", "C:\\\\t"},
      {"chinese", "标题", "标题"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TsvField(c.field), c.written);
  }
}

PageRows RowsOf(std::string title, std::vector<std::string> addresses) {
  PageRows page;
  page.title = title;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // Row ids are i + 1 as text, so the first row is "1".
    page.rows.push_back(AddressRow{std::to_string(i + 1), title, addresses[i]});
  }
  return page;
}

std::string Written(const PageRows& page, bool json) {
  char* buffer = nullptr;
  std::size_t size = 0;
  // open_memstream sets buffer and size only on flush or close. So the string is built after
  // fclose, and the buffer is released with free.
  std::FILE* out = open_memstream(&buffer, &size);
  EXPECT_TRUE(WriteRows(out, page, json));
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(WriteRows, WritesEveryFieldInUtf8) {
  const PageRows page = RowsOf(Gbk("视频\t标题"), {"http://a/" + Gbk("中文") + ".mp4", "http://a/2\n"});
  EXPECT_EQ(Written(page, false),
            "1\t视频\\t标题\thttp://a/中文.mp4\n"
            "2\t视频\\t标题\thttp://a/2\\n\n");
  EXPECT_EQ(Written(page, true),
            "[\n  {\"id\": 1, \"title\": \"视频\\u0009标题\", \"address\": \"http://a/中文.mp4\"},\n"
            "  {\"id\": 2, \"title\": \"视频\\u0009标题\", \"address\": \"http://a/2\\u000a\"}\n]\n");
  // No rows gives "[]" plus a newline in JSON and nothing at all in TSV.
  EXPECT_EQ(Written(PageRows{}, true), "[]\n");
  EXPECT_EQ(Written(PageRows{}, false), "");
}

// What a row holds goes into JSON as "note"; the TSV rows stay as they were.
TEST(WriteRows, WritesTheNoteInJsonOnly) {
  // Only the first row gets a note, so the JSON of the second row must have no "note" key.
  PageRows page = RowsOf("t", {"http://a/1.mp4", "http://a/2.mp4"});
  page.rows[0].note = Gbk("仅声音，3.0 MB");
  EXPECT_EQ(Written(page, false), "1\tt\thttp://a/1.mp4\n2\tt\thttp://a/2.mp4\n");
  EXPECT_EQ(Written(page, true),
            "[\n  {\"id\": 1, \"title\": \"t\", \"address\": \"http://a/1.mp4\", \"note\": \"仅声音，3.0 MB\"},\n"
            "  {\"id\": 2, \"title\": \"t\", \"address\": \"http://a/2.mp4\"}\n]\n");
}

TEST(WriteRows, AFullOutputIsAFailure) {
  // /dev/full opens normally, but every write to it fails for lack of space.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(WriteRows(full, RowsOf("t", {"http://a/1"}), false));
  std::fclose(full);
}

}  // namespace
