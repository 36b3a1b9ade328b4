/*
 * Checks PlanBody against a table of heads, each either accepted with an expected length and
 * Expect flag or refused with an expected status, and checks CheckAccess for each kind of carried
 * access on each kind of listener.
 */
#include "service/request_body.h"

#include <gtest/gtest.h>

namespace {

// Builds a POST of the parse page with only the given fields, so each row alone decides
// Content-Length, Transfer-Encoding and Expect.
RequestHead Post(HeaderFields fields) {
  RequestHead head;
  head.method = "POST";
  head.target = "/parse.php?flag=&format=&kw=%41";
  head.version = "HTTP/1.1";
  head.fields = std::move(fields);
  return head;
}

TEST(PlanBody, AGetHasNoneAndAPostOneOfKnownLength) {
  Refusal refusal;
  // The GET reuses the POST builder with only its method changed, so the method alone decides that
  // no body is planned.
  RequestHead get = Post({});
  get.method = "GET";
  std::optional<BodyPlan> plan = PlanBody(get, refusal);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->length, 0u);

  const struct {
    const char* name;
    HeaderFields fields;
    std::size_t length;  // when accepted
    bool expectContinue;
    int status;  // 0: accepted
  } rows[] = {
      {"a length", {{"content-length", "120"}}, 120, false, 0},
      {"an empty body", {{"content-length", "0"}}, 0, false, 0},
      {"waits for 100", {{"content-length", "9"}, {"expect", "100-Continue"}}, 9, true, 0},
      {"the longest", {{"content-length", std::to_string(kAccessBodyLimit)}}, kAccessBodyLimit, false, 0},
      {"one byte more", {{"content-length", std::to_string(kAccessBodyLimit + 1)}}, 0, false, kStatusTooLarge},
      {"no length", {}, 0, false, kStatusLengthRequired},
      {"two lengths", {{"content-length", "1"}, {"content-length", "1"}}, 0, false, kStatusLengthRequired},
      {"a sign", {{"content-length", "+1"}}, 0, false, kStatusLengthRequired},
      {"an enormous length", {{"content-length", "99999999999999999999"}}, 0, false, kStatusLengthRequired},
      {"chunks", {{"content-length", "1"}, {"transfer-encoding", "chunked"}}, 0, false, kStatusLengthRequired},
      {"another expectation", {{"content-length", "1"}, {"expect", "magic"}}, 0, false, kStatusExpectationFailed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Refusal why;
    // A fresh Refusal for each row keeps one row's reason from showing through in the next.
    plan = PlanBody(Post(row.fields), why);
    // An accepted row compares as 0, which is why 0 marks acceptance in the table; a refused one
    // must also carry a non-empty reason.
    EXPECT_EQ(plan ? 0 : why.status, row.status);
    if (plan) {
      EXPECT_EQ(plan->length, row.length);
      EXPECT_EQ(plan->expectContinue, row.expectContinue);
    } else {
      EXPECT_FALSE(why.reason.empty());
    }
  }
}

TEST(CheckAccess, ALoginGoesOnlyToTheOwnUsersServiceOrOneWithAToken) {
  // Each access carries only one of its three parts: cookie lines, a browser name or a proxy, so
  // the proxy row shows that a proxy alone is no login.
  const CarriedAccess cookies{"h\tFALSE\t/\tFALSE\t0\tn\tv\n", "", ""};
  const CarriedAccess browser{"", "firefox", ""};
  const CarriedAccess proxy{"", "", "http://127.0.0.1:3128"};
  const struct {
    const char* name;
    CarriedAccess access;
    bool local;
    bool token;
    bool refused;
  } rows[] = {
      {"cookies on the own socket", cookies, true, false, false},
      {"cookies with the token", cookies, false, true, false},
      {"cookies on tcp without a token", cookies, false, false, true},
      {"a browser on tcp without a token", browser, false, false, true},
      {"a browser with the token", browser, false, true, false},
      {"a proxy alone on tcp without a token", proxy, false, false, false},
      {"nothing", CarriedAccess{}, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Refusal> refusal = CheckAccess(row.access, row.local, row.token);
    EXPECT_EQ(refusal.has_value(), row.refused);
    if (refusal) {
      EXPECT_EQ(refusal->status, kStatusForbidden);
      // Every refusal names --token, the first of the ways out it offers.
      EXPECT_NE(refusal->reason.find("--token"), std::string::npos);
    }
  }
}

}  // namespace
