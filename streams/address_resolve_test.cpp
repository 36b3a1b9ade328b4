/*
 * Checks ResolveAddress against a table of base, reference and expected result, with one row per
 * rule: absolute, scheme-relative, root-relative, relative with dot segments, query-only, empty
 * reference, a dropped fragment, and a base without a scheme.
 */
#include "streams/address_resolve.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolveAddress, FollowsTheRulesForReferences) {
  struct Case {
    const char* name;
    const char* base;
    const char* reference;
    const char* resolved;
  };
  // "too many dots" shows that ".." above the root is discarded, and "colon after a slash" shows
  // that a colon after a '/' belongs to the path.
  const Case cases[] = {
      {"absolute", "http://h/a/b.m3u8", "https://o/x.ts", "https://o/x.ts"},
      {"scheme relative", "https://h/a/b.m3u8", "//o/x.ts", "https://o/x.ts"},
      {"root relative", "http://h:8/a/b.m3u8?t=1", "/x.ts", "http://h:8/x.ts"},
      {"same folder", "http://h/a/b.m3u8?t=1", "seg0.ts", "http://h/a/seg0.ts"},
      {"with its own query", "http://h/a/b.m3u8?t=1", "seg0.ts?k=2", "http://h/a/seg0.ts?k=2"},
      {"sub folder", "http://h/a/b.m3u8", "v/1.ts", "http://h/a/v/1.ts"},
      {"dot segments", "http://h/a/b/c.m3u8", "../x/./1.ts", "http://h/a/x/1.ts"},
      {"too many dots", "http://h/a.m3u8", "../../1.ts", "http://h/1.ts"},
      {"query only", "http://h/a/b.m3u8?t=1", "?t=2", "http://h/a/b.m3u8?t=2"},
      {"base without path", "http://h", "1.ts", "http://h/1.ts"},
      {"fragment dropped", "http://h/a/b.m3u8", "1.ts#x", "http://h/a/1.ts"},
      {"folder base", "http://h/a/", "b/", "http://h/a/b/"},
      {"folder base and file", "http://h/a/b/", "c.m4s", "http://h/a/b/c.m4s"},
      {"empty reference", "http://h/a/b.mpd?x", "", "http://h/a/b.mpd?x"},
      {"colon after a slash is a path", "http://h/a/b.m3u8", "v/x:y.ts", "http://h/a/v/x:y.ts"},
      {"base without scheme", "index.m3u8", "a.ts", "a.ts"},
  };
  for (const Case& row : cases) {
    // All rows run in one test, so the trace labels any failure with the row's name.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ResolveAddress(row.base, row.reference), row.resolved);
  }
}

}  // namespace
