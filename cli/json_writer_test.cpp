/*
 * Tests the JSON writer two ways: exact expected text for each escaping case and for the row
 * layout, and a round trip through nlohmann::json that checks the parsed values equal the inputs.
 */
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlBytes) {
  // Each case carries a name for SCOPED_TRACE, so a failing comparison says which text broke.
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"plain", "http://a/1?x=y&z", "\"http://a/1?x=y&z\""},
      {"empty", "", "\"\""},
      {"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"backslash", "C:\\t", "\"C:\\\\t\""},
      {"tab and line breaks", "a\tb\r\n", "\"a\\u0009b\\u000d\\u000a\""},
      {"zero byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"last control byte", "\x1f", "\"\\u001f\""},
      {"delete and slash stand", "\x7f/", "\"\x7f/\""},
      {"chinese stands", "标题", "\"标题\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonString(c.text), c.written);
  }
}

TEST(JsonString, ReadsBackAsTheSameTextForEveryByteBelow0x80) {
  std::string every;
  // Every byte from 0 to 0x7f, zero included, then two Chinese characters, to show that multi-byte
  // UTF-8 passes through unescaped.
  for (int byte = 0; byte < 0x80; ++byte) every += static_cast<char>(byte);
  every += "视频";
  const nlohmann::json read = nlohmann::json::parse(JsonString(every));
  ASSERT_TRUE(read.is_string());
  EXPECT_EQ(read.get<std::string>(), every);
}

TEST(JsonRows, WritesOneObjectALine) {
  EXPECT_EQ(JsonRows({}), "[]\n");
  EXPECT_EQ(JsonRows({{"1", "t", "http://a/1"}}), "[\n  {\"id\": 1, \"title\": \"t\", \"address\": \"http://a/1\"}\n]\n");
  EXPECT_EQ(JsonRows({{"1", "t", "http://a/1"}, {"2", "u", "http://a/2"}}),
            "[\n  {\"id\": 1, \"title\": \"t\", \"address\": \"http://a/1\"},\n"
            "  {\"id\": 2, \"title\": \"u\", \"address\": \"http://a/2\"}\n]\n");
}

TEST(JsonRows, ReadsBackAsTheSameRows) {
  const std::vector<JsonRow> rows = {
      {"1", "视频 \"第一集\"", "http://a/1.mp4?x=1&y=\\2"},
      {"2", "a\tb\nc", "http://a/2"},
      {"10", "", ""},
  };
  const nlohmann::json read = nlohmann::json::parse(JsonRows(rows));
  ASSERT_TRUE(read.is_array());
  ASSERT_EQ(read.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Exactly three keys: none of these rows has a note, so no "note" key may appear.
    EXPECT_EQ(read[i].size(), 3u);
    // The id was written unquoted, so it parses as a number; "10" checks a two-digit id.
    EXPECT_EQ(read[i]["id"].get<int>(), std::stoi(rows[i].id));
    EXPECT_EQ(read[i]["title"].get<std::string>(), rows[i].title);
    EXPECT_EQ(read[i]["address"].get<std::string>(), rows[i].address);
  }
}

}  // namespace
