// FetchBody against a loopback server: what counts as a whole body, and each
// way of giving up.
#include "fetch/fetch_body.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fetch/test_http_server.h"
#include "fetch/worker_threads.h"

namespace {

using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;
using Status = BodyFetch::Status;

constexpr std::uint64_t kSize = 300000;

Reply Serve(const Request& request) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\nConnection: close\r\n\r\n";
  if (request.target == "/file") return {head, kSize};
  if (request.target == "/slow-file") return {head, kSize, Reply::End::kClose, 0, 400000};
  if (request.target == "/moved") return {"HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 0\r\n\r\n"};
  if (request.target == "/to-file") {
    return {"HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n"};
  }
  if (request.target == "/missing") return {HttpAnswer(404, "Not Found", "", "no such file")};
  if (request.target == "/cut") return {head, kSize / 2, Reply::End::kReset};
  if (request.target == "/silent") return {"", 0, Reply::End::kHold};
  if (request.target == "/stalls") return {head, kSize / 2, Reply::End::kHold};
  return {HttpAnswer(500, "Server Error", "", "")};
}

class FetchBodyTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(server.port(), 0); }
  void TearDown() override { EXPECT_EQ(StopFetchWorkers(10000), 0); }
  TestHttpServer server{Serve};
};

TEST_F(FetchBodyTest, GivesTheWholeBodyOnlyWhenItIsWhole) {
  BodyFetchLimits tight;
  tight.stallSeconds = 1;
  BodyFetchLimits small;
  small.bodyLimit = kSize - 1;
  const struct {
    const char* name;
    std::string path;
    BodyFetchLimits limits;
    Status status;
    int httpStatus;
  } cases[] = {
      {"a file", "/file", {}, Status::kOk, 200},
      {"after a redirect", "/moved", {}, Status::kOk, 200},
      {"not found", "/missing", {}, Status::kHttpStatus, 404},
      {"cut off halfway", "/cut", {}, Status::kCutShort, 200},
      {"over the limit", "/file", small, Status::kTooLarge, 0},
      {"no answer at all", "/silent", tight, Status::kStalled, 0},
      {"stops halfway", "/stalls", tight, Status::kStalled, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const BodyFetch fetched = FetchBody(server.base() + row.path, row.limits);
    EXPECT_EQ(fetched.status, row.status) << fetched.why;
    if (row.status != Status::kTooLarge) {
      EXPECT_EQ(fetched.httpStatus, row.httpStatus);
    }
    EXPECT_EQ(fetched.body, row.status == Status::kOk ? PatternBytes(kSize) : std::string());
    EXPECT_EQ(fetched.why.empty(), row.status == Status::kOk) << fetched.why;
  }
}

TEST_F(FetchBodyTest, GoesThroughTheProxyItIsGiven) {
  TestHttpServer proxy(ForwardRequest);
  ASSERT_NE(proxy.port(), 0);
  const std::string port = std::to_string(proxy.port());
  const struct {
    const char* name;
    std::string proxy;
    std::size_t proxied;     // requests the proxy saw afterwards
    const char* login;       // the Proxy-Authorization line it saw; empty: none
  } cases[] = {
      {"direct", "", 0, ""},
      {"a proxy", "http://127.0.0.1:" + port, 1, ""},
      {"a proxy with a login", "http://ann:s3cret@127.0.0.1:" + port, 2, "Proxy-Authorization: Basic YW5uOnMzY3JldA=="},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const BodyFetch fetched = FetchBody(server.base() + "/file", {}, {}, nullptr, each.proxy);
    EXPECT_EQ(fetched.status, Status::kOk) << fetched.why;
    EXPECT_EQ(fetched.body.size(), kSize);
    const std::vector<Request> seen = proxy.requests();
    ASSERT_EQ(seen.size(), each.proxied);
    if (seen.empty() || each.proxy.empty()) continue;
    EXPECT_EQ(seen.back().target, server.base() + "/file");
    EXPECT_EQ(seen.back().raw.find("Proxy-Authorization") != std::string::npos, *each.login != '\0');
    if (*each.login != '\0') {
      EXPECT_NE(seen.back().raw.find(each.login), std::string::npos);
    }
  }
}

TEST_F(FetchBodyTest, ReportsProgressUpToTheWhole) {
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  const BodyFetch fetched = FetchBody(server.base() + "/slow-file", {},
                                      [&reports](std::int64_t received, std::int64_t expected) {
                                        reports.emplace_back(received, expected);
                                      });
  ASSERT_EQ(fetched.status, Status::kOk) << fetched.why;
  ASSERT_GE(reports.size(), 2u);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
  EXPECT_EQ(reports.back().first, static_cast<std::int64_t>(kSize));
  EXPECT_EQ(reports.back().second, static_cast<std::int64_t>(kSize));
}

TEST_F(FetchBodyTest, GivesUpWhenTold) {
  std::atomic<bool> stop{false};
  std::thread raiser([&stop, this] {
    server.WaitForRequests(1, 10000);
    stop = true;
  });
  const BodyFetch fetched = FetchBody(server.base() + "/silent", {}, {}, &stop);
  raiser.join();
  EXPECT_EQ(fetched.status, Status::kStopped);
  EXPECT_TRUE(server.WaitForClientCloses(1, 10000));
}

TEST_F(FetchBodyTest, RefusesOtherSchemesAndSaysWhyNothingCame) {
  for (const std::string address : {"ftp://127.0.0.1/x", "file:///etc/hostname", "127.0.0.1/x"}) {
    SCOPED_TRACE(address);
    const BodyFetch fetched = FetchBody(address);
    EXPECT_EQ(fetched.status, Status::kNoAnswer);
    EXPECT_EQ(server.requests().size(), 0u);
  }
  int closedPort = 0;
  {
    TestHttpServer gone(Serve);
    closedPort = gone.port();
  }
  const BodyFetch refused = FetchBody("http://127.0.0.1:" + std::to_string(closedPort) + "/file");
  EXPECT_EQ(refused.status, Status::kNoAnswer);
  EXPECT_FALSE(refused.why.empty());
}

TEST_F(FetchBodyTest, NamesTheSchemeOfARefusedRedirect) {
  const BodyFetch fetched = FetchBody(server.base() + "/to-file");
  EXPECT_EQ(fetched.status, Status::kNoAnswer);
  EXPECT_NE(fetched.why.find("file:///etc/hostname"), std::string::npos) << fetched.why;
  EXPECT_NE(fetched.why.find("never file"), std::string::npos) << fetched.why;
  EXPECT_EQ(fetched.why.find("plain http"), std::string::npos) << fetched.why;
}

}  // namespace
