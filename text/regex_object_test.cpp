/*
 * Tests RegexObject on GBK byte strings. Search compiles the pattern and collects the matches; the
 * readers then use 1-based match and group indices over the stored results. The cases establish
 * the defaults (case ignored, multiline, global) and show several behaviours. A bad pattern or an
 * exhausted step budget fails silently, and out-of-range indices read as empty. Positions are
 * found again by a byte search, replacement tokens follow fixed rules, and copies keep the results
 * of the search they were made from.
 */
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace {

TEST(RegexObject, CollectsEveryMatchIgnoringCaseByDefault) {
  RegexObject regex;
  // The lazy group stops at the first closing tag, and "." never takes the line feed inside the
  // third pair, so there are two matches.
  ASSERT_TRUE(regex.Search("<a>(.*?)</a>", "<A>one</A> <a>two</a>\n<a>thr\nee</a>"));
  ASSERT_EQ(regex.MatchCount(), 2);
  EXPECT_EQ(regex.SubMatchText(1, 1), "one");
  EXPECT_EQ(regex.SubMatchText(2, 1), "two");
  // The matched bytes come back as they stand in the subject, capitals kept.
  EXPECT_EQ(regex.MatchText(1), "<A>one</A>");
  EXPECT_EQ(regex.SubMatchCount(), 1);
}

TEST(RegexObject, HonoursItsOptions) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search("abc", "ABC abc", true));
  EXPECT_EQ(regex.MatchCount(), 1);
  ASSERT_TRUE(regex.Search("abc", "abc abc", false, true, false));
  EXPECT_EQ(regex.MatchCount(), 1);
  // In multiline mode "^" matches after each line feed. With multiline off, "^" matches only at
  // the start and "$" only at the very end, not before a final line feed.
  ASSERT_TRUE(regex.Search("^x", "x\nx"));
  EXPECT_EQ(regex.MatchCount(), 2);
  ASSERT_TRUE(regex.Search("^x", "x\nx", false, false));
  EXPECT_EQ(regex.MatchCount(), 1);
  ASSERT_TRUE(regex.Search("x$", "x\nx", false, false));
  EXPECT_EQ(regex.MatchCount(), 1);
  // "." takes a carriage return but never a line feed.
  ASSERT_TRUE(regex.Search("a.b", "a\rb a\nb"));
  EXPECT_EQ(regex.MatchCount(), 1);
  ASSERT_TRUE(regex.Search("\\u4e2d", Gbk("中文")));
  EXPECT_EQ(regex.MatchCount(), 1);
}

TEST(RegexObject, MalformedPatternFailsSilently) {
  RegexObject regex;
  EXPECT_FALSE(regex.Search("(abc", "abc"));
  EXPECT_EQ(regex.MatchCount(), 0);
  EXPECT_EQ(regex.MatchText(1), "");
  EXPECT_EQ(regex.SubMatchCount(), 0);
  EXPECT_EQ(regex.ReplaceMatches("x"), "");
  // The pattern is kept even though compiling failed.
  EXPECT_EQ(regex.PatternText(), "(abc");
}

TEST(RegexObject, EndlessBacktrackingFailsInsteadOfHanging) {
  // Each start would take about 2^40 steps without the engine's budget.
  RegexObject regex;
  // The step budget makes the engine return an error, which Search reports as false with no
  // matches.
  EXPECT_FALSE(regex.Search("(a+)+$", std::string(40, 'a') + "b"));
  EXPECT_EQ(regex.MatchCount(), 0);
  // A lazy group across a whole page on one line is still found.
  const std::string page = "<a href=\"" + std::string(4'000'000, 'x') + "\" target=\"_blank\"";
  // The lazy group here spans four million characters.
  ASSERT_TRUE(regex.Search("<a href=\"(.*?)\" target=\"_blank\"", page));
  EXPECT_EQ(regex.MatchCount(), 1);
}

TEST(RegexObject, ReadsOutsideTheRangesAreEmpty) {
  RegexObject regex;
  EXPECT_EQ(regex.PatternText(), "");
  EXPECT_EQ(regex.ReplaceMatches("x"), "");
  EXPECT_EQ(regex.MatchCount(), 0);
  // A compiled pattern with no match still counts as success.
  ASSERT_TRUE(regex.Search("zz", "abc"));
  EXPECT_EQ(regex.MatchCount(), 0);
  EXPECT_EQ(regex.SubMatchCount(), 0);
  // The pattern matches twice in "a a". Group 2 never takes part, so reading it gives empty, just
  // like indices past either count or an index of 0.
  ASSERT_TRUE(regex.Search("(a)(x)?", "a a"));
  EXPECT_EQ(regex.SubMatchCount(), 2);
  EXPECT_EQ(regex.SubMatchText(3, 1), "");
  EXPECT_EQ(regex.SubMatchText(0, 1), "");
  EXPECT_EQ(regex.SubMatchText(1, 3), "");
  EXPECT_EQ(regex.SubMatchText(1, 2), "");
  EXPECT_EQ(regex.MatchText(3), "");
}

TEST(RegexObject, PositionsAreFoundAgainFromTheEnginesOffset) {
  RegexObject regex;
  int position = 0;
  ASSERT_TRUE(regex.Search("b", "ab ab"));
  EXPECT_EQ(regex.MatchText(2, &position), "b");
  // Positions are zero-based byte offsets in the subject.
  EXPECT_EQ(position, 4);
  ASSERT_TRUE(regex.Search("x(y)", Gbk("中") + "xy"));
  EXPECT_EQ(regex.MatchText(1, &position), "xy");
  EXPECT_EQ(position, 2);
  EXPECT_EQ(regex.SubMatchText(1, 1, &position), "y");
  // The search for "y" starts from the match's engine offset, not the group's, and still finds the
  // group's bytes.
  EXPECT_EQ(position, 3);
  // The engine counts a double-byte character once; the byte search that
  // starts from its offset may land inside a character and step past the match
  // to a later occurrence of the same text.
  ASSERT_TRUE(regex.Search("xy", Gbk("中文") + "xy" + Gbk("中") + "xy"));
  EXPECT_EQ(regex.MatchText(1, &position), "xy");
  // Byte 8 is the second "xy", after four bytes of 中文, two of "xy" and two of 中, not the match the
  // engine reported.
  EXPECT_EQ(position, 8);
  ASSERT_TRUE(regex.Search("q", "abc"));
  ASSERT_TRUE(regex.Search("c", "abc"));
  EXPECT_EQ(regex.MatchText(1, &position), "c");
  // Position 2 is counted in "abc"; the earlier search without a match leaves nothing that shifts
  // it.
  EXPECT_EQ(position, 2);
}

struct ReplaceCase {
  std::string pattern, subject, replacement;
  bool global;
  std::string expected;
};

TEST(RegexObject, ReplacesWithTheEngineSyntax) {
  // $n takes a group, or two digits when that group exists: with one group, "$10" is group 1
  // followed by "0". An unknown group number or a "$" at the end is copied literally. $&, $` and
  // $' give the match, the text before it and the text after it. After each empty match the search
  // moves on one character, so "x*" on "ab" gives "-a-b-".
  const ReplaceCase cases[] = {
      {"(\\w+)@(\\w+)", "me@host you@there", "$2 at $1", true, "host at me there at you"},
      {"(\\w+)@(\\w+)", "me@host you@there", "$2 at $1", false, "host at me you@there"},
      {"b", "abc", "[$&]", true, "a[b]c"},
      {"b", "abc", "[$`|$']", true, "a[a|c]c"},
      {"b", "abc", "$$", true, "a$c"},
      {"b", "abc", "$1", true, "a$1c"},
      {"(b)", "abc", "$10", true, "ab0c"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "$10-$1", true, "j-a"},
      {"(a)(x)?", "a", "[$2]", true, "[]"},
      {"x*", "ab", "-", true, "-a-b-"},
      {"b", "abc", "$", true, "a$c"},
      {Gbk("文"), Gbk("中文字"), Gbk("字"), true, Gbk("中字字")},
  };
  for (const ReplaceCase& c : cases) {
    RegexObject regex;
    ASSERT_TRUE(regex.Search(c.pattern, c.subject, false, true, c.global)) << c.pattern;
    EXPECT_EQ(regex.ReplaceMatches(c.replacement), c.expected)
        << "pattern " << c.pattern << " replacement " << c.replacement;
  }
}

TEST(RegexObject, CopiesShareMatchesAndKeepTheirSubject) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search("(o)", "foo"));
  RegexObject copy(regex);
  // Search builds new engine and match objects rather than changing the shared ones, so the copy
  // keeps its two matches on "foo".
  regex.Search("z", "zzz");
  EXPECT_EQ(copy.MatchCount(), 2);
  EXPECT_EQ(copy.ReplaceMatches("0"), "f00");
  EXPECT_EQ(regex.MatchCount(), 3);
}

}  // namespace
