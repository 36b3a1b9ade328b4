/*
 * Runs CheckRequest under a loopback TCP policy, a Unix socket policy and a wildcard policy with a
 * token, checking the status each row gets, with 0 for acceptance, and checks the exact host lists
 * OwnHosts builds and IsLoopbackHost's answers.
 */
#include "service/request_policy.h"

#include <gtest/gtest.h>

namespace {

// Builds a head with the given fields; method and target default to a GET of the parse page, so
// each row changes only what it checks.
RequestHead Head(HeaderFields fields, std::string method = "GET",
                 std::string target = "/parse.php?flag=&format=&kw=%41") {
  RequestHead head;
  head.method = std::move(method);
  head.target = std::move(target);
  head.version = "HTTP/1.1";
  head.fields = std::move(fields);
  return head;
}

TEST(CheckRequest, ATcpListenerAnswersOnlyItsOwnHostsAndNoOtherSite) {
  const ListenerPolicy tcp{OwnHosts("127.0.0.1", 47615), ""};
  const struct {
    const char* name;
    RequestHead head;
    int status;  // 0: accepted
  } rows[] = {
      {"own address", Head({{"host", "127.0.0.1:47615"}}), 0},
      {"localhost", Head({{"host", "LocalHost:47615"}}), 0},
      {"ipv6 loopback", Head({{"host", "[::1]:47615"}}), 0},
      {"the program's own request", Head({{"host", "127.0.0.1:47615"}, {"accept", "*/*"}}), 0},
      {"typed into a browser", Head({{"host", "127.0.0.1:47615"}, {"sec-fetch-site", "none"}}), 0},
      {"same origin", Head({{"host", "127.0.0.1:47615"}, {"origin", "http://127.0.0.1:47615"}}), 0},
      {"rebound name", Head({{"host", "attacker.example:47615"}}), kStatusMisdirected},
      {"other port", Head({{"host", "127.0.0.1:80"}}), kStatusMisdirected},
      {"no port", Head({{"host", "127.0.0.1"}}), kStatusMisdirected},
      {"no host", Head({}), kStatusBadRequest},
      {"two hosts", Head({{"host", "127.0.0.1:47615"}, {"host", "127.0.0.1:47615"}}), kStatusBadRequest},
      {"foreign origin", Head({{"host", "127.0.0.1:47615"}, {"origin", "https://attacker.example"}}),
       kStatusForbidden},
      {"null origin", Head({{"host", "127.0.0.1:47615"}, {"origin", "null"}}), kStatusForbidden},
      {"cross-site fetch", Head({{"host", "127.0.0.1:47615"}, {"sec-fetch-site", "cross-site"}}), kStatusForbidden},
      {"same-site fetch", Head({{"host", "127.0.0.1:47615"}, {"sec-fetch-site", "same-site"}}), kStatusForbidden},
      {"post (its body says more)", Head({{"host", "127.0.0.1:47615"}}, "POST"), 0},
      {"put", Head({{"host", "127.0.0.1:47615"}}, "PUT"), kStatusMethodNotAllowed},
      {"delete", Head({{"host", "127.0.0.1:47615"}}, "DELETE"), kStatusMethodNotAllowed},
      {"other page", Head({{"host", "127.0.0.1:47615"}}, "GET", "/admin"), kStatusNotFound},
      {"longer path", Head({{"host", "127.0.0.1:47615"}}, "GET", "/parse.phpx?kw="), kStatusNotFound},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Refusal> refusal = CheckRequest(row.head, tcp);
    // Each row breaks at most one rule, so its expected status names that rule whatever the order
    // of the checks.
    EXPECT_EQ(refusal ? refusal->status : 0, row.status);
    if (refusal) {
      EXPECT_FALSE(refusal->reason.empty());
    }
  }
}

TEST(CheckRequest, AUnixSocketTakesAnyHostButNoOtherSite) {
  // No own hosts: Host is not checked at all, yet an Origin still meets the cross-site check.
  const ListenerPolicy local{{}, ""};
  EXPECT_FALSE(CheckRequest(Head({{"host", "127.0.0.1:47615"}}), local));
  EXPECT_FALSE(CheckRequest(Head({}), local));
  const std::optional<Refusal> origin = CheckRequest(Head({{"origin", "https://attacker.example"}}), local);
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->status, kStatusForbidden);
}

TEST(CheckRequest, AskesForTheTokenWhenTheListenerHasOne) {
  // The wildcard bind lets both the interface address and the machine name "box" stand as Host, so
  // only the token then decides.
  const ListenerPolicy shared{OwnHosts("0.0.0.0", 8080, {"192.168.1.5"}, "box"), "s3cret-token"};
  const struct {
    const char* name;
    HeaderFields fields;
    int status;
  } rows[] = {
      {"token", {{"host", "192.168.1.5:8080"}, {"authorization", "Bearer s3cret-token"}}, 0},
      {"scheme in other case", {{"host", "box:8080"}, {"authorization", "bearer s3cret-token"}}, 0},
      {"no token", {{"host", "192.168.1.5:8080"}}, kStatusUnauthorized},
      {"wrong token", {{"host", "192.168.1.5:8080"}, {"authorization", "Bearer s3cret-tokeN"}}, kStatusUnauthorized},
      {"longer token", {{"host", "192.168.1.5:8080"}, {"authorization", "Bearer s3cret-token2"}}, kStatusUnauthorized},
      {"basic", {{"host", "192.168.1.5:8080"}, {"authorization", "Basic s3cret-token"}}, kStatusUnauthorized},
      {"foreign host", {{"host", "evil.example:8080"}, {"authorization", "Bearer s3cret-token"}}, kStatusMisdirected},
  };
  // The longer token fails on its length though its first bytes match, Basic fails on the scheme
  // before any comparison, and the foreign host is refused before the token is looked at.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Refusal> refusal = CheckRequest(Head(row.fields), shared);
    EXPECT_EQ(refusal ? refusal->status : 0, row.status);
  }
}

TEST(OwnHosts, NamesTheListenerAndItsLoopbackAliases) {
  EXPECT_EQ(OwnHosts("127.0.0.1", 47615),
            (std::vector<std::string>{"127.0.0.1:47615", "localhost:47615", "[::1]:47615"}));
  // The loopback aliases follow the bound host in a fixed order, with the bound "::1" bracketed
  // and its repeat dropped.
  EXPECT_EQ(OwnHosts("::1", 80), (std::vector<std::string>{"[::1]:80", "localhost:80", "127.0.0.1:80"}));
  // A name that is neither a wildcard nor loopback gets no aliases, only its lower-cased self.
  EXPECT_EQ(OwnHosts("Box.Lan", 8080), (std::vector<std::string>{"box.lan:8080"}));
  // A wildcard lists the loopback aliases first, then the interface addresses in the order given,
  // then the machine name, and "fe80::1" gains brackets.
  EXPECT_EQ(OwnHosts("0.0.0.0", 8080, {"10.0.0.2", "fe80::1"}, "box"),
            (std::vector<std::string>{"localhost:8080", "127.0.0.1:8080", "[::1]:8080", "10.0.0.2:8080",
                                      "[fe80::1]:8080", "box:8080"}));
}

TEST(IsLoopbackHost, KnowsLoopbackFromTheRest) {
  for (const char* host : {"localhost", "127.0.0.1", "127.9.9.9", "::1", "[::1]", "LOCALHOST"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"0.0.0.0", "::", "192.168.1.2", "box", "", "128.0.0.1"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

}  // namespace
