/*
 * Table tests for AllBetween, plus spot checks of EscapePattern and ReplacePairs. Each case starts
 * with a result array already holding a stale entry, so the expectations also show that AllBetween
 * replaces earlier contents, and its returned count must equal the array's size.
 */
#include "text/all_between.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/gbk_literal.h"

namespace {

std::vector<Text> Entries(const TextArray& array) {
  std::vector<Text> entries;
  // TextArray is indexed from 1 to Count(), inclusive.
  for (int i = 1; i <= array.Count(); ++i) entries.push_back(array.At(i));
  return entries;
}

struct BetweenCase {
  std::string name, subject, left, right;
  BetweenOptions options;
  std::vector<Text> expected;
};

TEST(AllBetween, CollectsEveryFragmentInOrder) {
  const std::string link = "<a href=\"";
  const std::string blank = "\" target=\"_blank\"";
  // As the cases show, matching ignores letter case and does not cross a line feed. A '.' in the
  // left delimiter matches any character, while braces match literally. A limit of 5 keeps "12345"
  // but skips the six-character fragment, and a negative limit keeps nothing. With a limit and
  // both delimiters kept, the result is "[<1>", with neither suffix nor right delimiter.
  const BetweenCase cases[] = {
      {"two links on one line", link + "u1" + blank + ">x</a>" + link + "u2" + blank, link, blank,
       {}, {"u1", "u2"}},
      {"other letter case", "<A HREF=\"u1\" TARGET=\"_BLANK\"", link, blank, {}, {"u1"}},
      {"no left delimiter", "plain page", link, blank, {}, {}},
      {"fragment across a line feed", link + "u\n1" + blank, link, blank, {}, {}},
      {"unclosed left swallowed by the next pair", link + "a " + link + "b" + blank, link, blank,
       {}, {"a " + link + "b"}},
      {"braces literal", "{x}{y}", "{", "}", {}, {"x", "y"}},
      {"dot is any character", "a1b a\nb a2b", "a.", "b", {}, {"", ""}},
      {"length limit keeps 5, skips 6", "[12345][123456]", "[", "]", {.maxLength = 5}, {"12345"}},
      {"negative limit keeps nothing", "[1][]", "[", "]", {.maxLength = -1}, {}},
      {"prefix and suffix", "[1]", "[", "]", {.prefix = "<", .suffix = ">"}, {"<1>"}},
      {"both kept without limit", "[1]", "[", "]", {.prefix = "<", .suffix = ">", .keepLeft = true, .keepRight = true}, {"[<1>]"}},
      {"both kept with limit", "[1]", "[", "]", {.maxLength = 5, .prefix = "<", .suffix = ">", .keepLeft = true, .keepRight = true},
       {"[<1>"}},
      {"right kept with limit", "[1]", "[", "]", {.maxLength = 5, .keepRight = true}, {"1]"}},
      {"double-byte fragments", Text("[").append(Gbk("视频")).append("]"), "[", "]", {}, {Gbk("视频")}},
      {"right delimiter ending in a backslash", "a\\", "a", "\\", {}, {}},
  };
  for (const BetweenCase& c : cases) {
    TextArray results;
    // No expected list contains "stale", so any leftover entry fails the case.
    results.Append("stale");
    int count = AllBetween(c.subject, c.left, c.right, results, c.options);
    EXPECT_EQ(Entries(results), c.expected) << c.name;
    EXPECT_EQ(count, results.Count()) << c.name;
  }
}

TEST(EscapePattern, EscapesTheNineCharacters) {
  // Only ? * + [ ] ( ) { } gain a backslash; . ^ $ | and the backslash itself stay as they are.
  EXPECT_EQ(EscapePattern("?*+[](){}"), "\\?\\*\\+\\[\\]\\(\\)\\{\\}");
  EXPECT_EQ(EscapePattern(".^$|\\x"), ".^$|\\x");
  // 0x81 0x28: the trail byte "(" of a double-byte character is not escaped.
  EXPECT_EQ(EscapePattern("\x81(("), "\x81(\\(");
}

TEST(ReplacePairs, AppliesPairsInOrder) {
  // Each pair works on the previous pair's result: a to b gives "bbc", then b to c gives "ccc". In
  // the next call only one a becomes x, and the pair with an empty search text adds no y.
  EXPECT_EQ(ReplacePairs("abc", -1, 1, false, {{"a", "b"}, {"b", "c"}}), "ccc");
  EXPECT_EQ(ReplacePairs("aaa", 1, 1, false, {{"a", "x"}, {"", "y"}}), "xaa");
  EXPECT_EQ(ReplacePairs("aAa", -1, 2, true, {{"a", "x"}}), "aAx");
}

}  // namespace
