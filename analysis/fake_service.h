// A stand-in for the parsing service in tests: a handler on the loopback test
// server (TestHttpServer) that answers every request with the page it was
// given and records what it was asked. AnswerPage (test_answer_page.h) builds
// such pages.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/test_http_server.h"

class FakeService {
 public:
  // Listens on a free port of 127.0.0.1; port() is 0 when that failed.
  FakeService();
  // Stops listening, cuts short any delayed answer and waits for the server's
  // threads.
  ~FakeService();

  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int port() const { return server_.port(); }
  // "http://127.0.0.1:PORT"
  std::string base() const { return server_.base(); }
  // The query prefix of a service at this address.
  std::string queryPrefix() const;

  // The body of every later answer (any bytes, zero bytes included).
  void SetPage(std::string body);
  // When set, requests are read but never answered.
  void SetSilent(bool silent) { silent_ = silent; }
  // Requests whose target contains `marker` are answered after `delayMs`.
  void SetDelay(std::string marker, int delayMs);
  // The request targets received so far ("/parse.php?..."), in order of arrival.
  std::vector<std::string> targets() const;
  // Every request received so far (method, target and body), in order of arrival.
  std::vector<TestHttpServer::Request> requests() const { return server_.requests(); }

 private:
  TestHttpServer::Reply Answer(const TestHttpServer::Request& request);

  std::atomic<bool> stopping_{false};
  std::atomic<bool> silent_{false};
  mutable std::mutex mutex_;
  std::string page_;
  std::string delayMarker_;
  int delayMs_ = 0;
  // Last, so that it stops, and its handler with it, before the rest goes.
  TestHttpServer server_;
};
