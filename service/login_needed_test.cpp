/*
 * Checks AsksForLogin against extractor error lines, each paired with the expected answer,
 * including lines whose only sign words sit inside an address.
 */
#include "service/login_needed.h"

#include <gtest/gtest.h>

namespace {

TEST(AsksForLogin, KnowsTheExtractorsWordsForIt) {
  const struct {
    const char* line;
    bool login;
  } rows[] = {
      {"ERROR: [generic] None: Unable to download webpage: HTTP Error 401: Unauthorized (caused by <HTTPError 401>)",
       true},
      {"ERROR: [vimeo] 1: This video is only available for registered users", true},
      {"ERROR: [x] 1: Sign in to confirm your age", true},
      {"ERROR: [x] 1: You need to log in to access this content. Use --cookies-from-browser or --cookies", true},
      {"ERROR: [x] 1: This content is for Members Only", true},
      {"ERROR: [x] 1: Login required", true},
      {"ERROR: Unsupported URL: http://example.com/", false},
      {"ERROR: Unsupported URL: https://example.com/login?next=/members-only", false},
      {"ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by http://h/signin)", false},
      {"ERROR: [x] http://h/v: Sign in to confirm your age", true},
      {"ERROR: [generic] None: Unable to download webpage: HTTP Error 404: Not Found", false},
      {"ERROR: [generic] Unable to download webpage: HTTP Error 403: Forbidden", false},
      {"", false},
  };
  for (const auto& row : rows) {
    // Puts the row's line into any failure message, so a failing row can be told apart from the
    // others.
    SCOPED_TRACE(row.line);
    EXPECT_EQ(AsksForLogin(row.line), row.login);
  }
}

}  // namespace
