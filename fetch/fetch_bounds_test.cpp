// What a fetch refuses to take from a server, how long it waits, and that it
// says why it failed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fetch/fetch_client.h"
#include "fetch/fetch_page.h"
#include "fetch/test_fetch_tools.h"
#include "fetch/test_http_server.h"
#include "fetch/worker_threads.h"
#include "platform/ui_services.h"
#include "text/bytes.h"

namespace {

using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;
using Clock = std::chrono::steady_clock;

Reply Plain(const Request& request) {
  if (request.target == "/large") {
    return {"HTTP/1.1 200 OK\r\nContent-Length: 8388608\r\nConnection: close\r\n\r\n", 8388608};
  }
  if (request.target == "/large-unsized") return {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 8388608};
  if (request.target == "/header-flood") {
    std::string flood = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 2048; ++i) flood += "X-Flood-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
    return {flood + "Content-Length: 2\r\n\r\nok"};
  }
  if (request.target == "/silent") return {"", 0, Reply::End::kHold};
  return {HttpAnswer(200, "OK", "", "plain " + request.target)};
}

class FetchBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(plain.port(), 0); }
  void TearDown() override { EXPECT_EQ(StopFetchWorkers(10000), 0); }

  Bytes Fetch(const std::string& address, FetchOptions options, std::string& failure) {
    Text text = address;
    options.error = &failure;
    return FetchPage(text, options);
  }

  TestHttpServer plain{Plain};
};

TEST_F(FetchBoundsTest, ABodyOverTheLimitFailsTheRequest) {
  const struct {
    const char* name;
    std::string path;
    std::int64_t limit;
    std::size_t expected;  // body size; 0 for a failed request
  } cases[] = {
      {"announced and too large", "/large", 1 << 20, 0},
      {"unannounced and too large", "/large-unsized", 1 << 20, 0},
      {"exactly the limit", "/large", 8388608, 8388608},
      {"the default limit", "/large-unsized", kDefaultBodyLimit, 8388608},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchOptions options;
    options.bodyLimit = c.limit;
    Text headers = "before";
    options.responseHeaders = &headers;
    std::string failure;
    const Bytes body = Fetch(plain.base() + c.path, options, failure);
    EXPECT_EQ(body.size(), c.expected);
    if (c.expected == 0) {
      EXPECT_NE(failure.find("larger than the limit"), std::string::npos) << failure;
      EXPECT_EQ(headers, "");
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(AsString(body), PatternBytes(c.expected));
    }
  }
}

TEST_F(FetchBoundsTest, EndlessHeadersFailTheRequest) {
  std::string failure;
  Text headers;
  FetchOptions options;
  options.responseHeaders = &headers;
  EXPECT_TRUE(Fetch(plain.base() + "/header-flood", options, failure).empty());
  EXPECT_NE(failure.find("headers are larger"), std::string::npos) << failure;
  EXPECT_TRUE(headers.empty()) << headers.size() << " bytes of headers";
}

TEST_F(FetchBoundsTest, SaysWhyNothingCame) {
  int closedPort = 0;
  {
    TestHttpServer closed(Plain);
    closedPort = closed.port();
  }
  std::string failure;
  EXPECT_TRUE(Fetch("http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, failure).empty());
  EXPECT_NE(failure.find("connect"), std::string::npos) << failure;
  EXPECT_EQ(AsString(Fetch(plain.base() + "/p", {}, failure)), "plain /p");
  EXPECT_EQ(failure, "");
  FetchOptions quick;
  quick.timeLimit = 0;
  EXPECT_EQ(AsString(Fetch(plain.base() + "/silent", quick, failure)), kFetchTimeoutMessage);
  EXPECT_EQ(failure, "no answer within the time limit");
}

// A TLS server on loopback whose certificate the fetch is told to trust.
class TlsFetchTest : public FetchBoundsTest {
 protected:
  void SetUp() override {
    FetchBoundsTest::SetUp();
    ASSERT_NE(tls.port(), 0);
    SetFetchCertificateFile(kLoopbackCertificateFile);
  }
  void TearDown() override {
    SetFetchCertificateFile("");
    FetchBoundsTest::TearDown();
  }

  Reply Secure(const Request& request) {
    if (request.target == "/to-http") {
      return {HttpAnswer(302, "Found", "Location: " + plain.base() + "/downgraded\r\n", "moved")};
    }
    if (request.target == "/to-https") return {HttpAnswer(302, "Found", "Location: /arrived\r\n", "moved")};
    return {HttpAnswer(200, "OK", "", "secure " + request.target)};
  }

  TestHttpServer tls{[this](const Request& request) { return Secure(request); }, LoopbackTlsIdentity()};
};

TEST_F(TlsFetchTest, FollowsRedirectsWithinHttps) {
  std::string failure;
  EXPECT_EQ(AsString(Fetch(tls.base() + "/to-https", {}, failure)), "secure /arrived");
  EXPECT_EQ(failure, "");
}

TEST_F(TlsFetchTest, NeverFollowsHttpsDownToHttp) {
  std::string failure;
  Text headers = "before";
  FetchOptions options;
  options.responseHeaders = &headers;
  EXPECT_TRUE(Fetch(tls.base() + "/to-http", options, failure).empty());
  EXPECT_NE(failure.find("never followed to plain http"), std::string::npos) << failure;
  EXPECT_EQ(headers, "");
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(TlsFetchTest, AMissingCertificateStoreIsNamed) {
  SetFetchCertificateFile("/nonexistent/ca-certificates.crt");
  std::string failure;
  EXPECT_TRUE(Fetch(tls.base() + "/p", {}, failure).empty());
  EXPECT_NE(failure.find("install the ca-certificates package"), std::string::npos) << failure;
}

// Services whose waits another thread can break, as unrelated events do.
class WokenUi : public HeadlessUiServices {};

TEST_F(FetchBoundsTest, AWakeUpForSomethingElseNeverStretchesTheLimit) {
  WokenUi ui;
  InstalledUi installed(&ui);
  // Woken shortly before the limit, the wait goes on only for what is left.
  std::thread waker([&ui] {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ui.Wake();
  });
  FetchOptions options;
  options.timeLimit = 1;
  std::string failure;
  const auto start = Clock::now();
  EXPECT_EQ(AsString(Fetch(plain.base() + "/silent", options, failure)), kFetchTimeoutMessage);
  const auto waited = Clock::now() - start;
  waker.join();
  // The clock behind the limit counts whole milliseconds.
  EXPECT_GE(waited, std::chrono::milliseconds(990));
  EXPECT_LT(waited, std::chrono::milliseconds(1200));
}

TEST_F(FetchBoundsTest, AnEndingProgramStopsTheWaitAtOnce) {
  WokenUi ui;
  InstalledUi installed(&ui);
  std::thread closer([&ui] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ui.EndWaits();
  });
  std::string failure;
  const auto start = Clock::now();
  EXPECT_TRUE(Fetch(plain.base() + "/silent", {}, failure).empty());
  const auto waited = Clock::now() - start;
  closer.join();
  EXPECT_EQ(failure, "the program is ending");
  EXPECT_LT(waited, std::chrono::seconds(5));  // not the 60 s limit
  // Later fetches do not start at all.
  EXPECT_TRUE(Fetch(plain.base() + "/p", {}, failure).empty());
  EXPECT_EQ(plain.requests().size(), 1u);
}

TEST(FetchAtExit, EveryWorkerIsStoppedAndJoinedBeforeTheProcessEnds) {
  TestHttpServer silent([](const Request&) { return Reply{"", 0, Reply::End::kHold}; });
  // The probe fetches with no time to wait, so that its worker is still
  // inside the client when the probe returns from main.
  for (int run = 0; run < 5; ++run) {
    const std::string command = std::string(POLVANE_FETCH_EXIT_PROBE) + " " + silent.base() + "/";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run " << run;
  }
}

}  // namespace
