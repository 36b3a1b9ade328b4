/*
 * An answering service for tests, built on TestHttpServer. Every request gets the set page as
 * HTML. A silent service holds the connection with no reply, and a target containing the delay
 * marker waits first. The settings are read under mutex_ and copied out before any waiting or
 * reply.
 */
#include "analysis/fake_service.h"

#include <chrono>
#include <thread>

FakeService::FakeService() : server_([this](const TestHttpServer::Request& request) { return Answer(request); }) {}

// Setting stopping_ ends a pending delay within one 10 ms step.
FakeService::~FakeService() { stopping_ = true; }

std::string FakeService::queryPrefix() const { return base() + "/parse.php?flag=&format=&kw="; }

void FakeService::SetPage(std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  page_ = std::move(body);
}

void FakeService::SetDelay(std::string marker, int delayMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  delayMarker_ = std::move(marker);
  delayMs_ = delayMs;
}

std::vector<std::string> FakeService::targets() const {
  std::vector<std::string> targets;
  for (const TestHttpServer::Request& request : server_.requests()) {
    // Requests with an empty target are left out.
    if (!request.target.empty()) targets.push_back(request.target);
  }
  return targets;
}

TestHttpServer::Reply FakeService::Answer(const TestHttpServer::Request& request) {
  std::string body;
  int delayMs = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (silent_) return {"", 0, TestHttpServer::Reply::End::kHold};
    body = page_;
    if (!delayMarker_.empty() && request.target.find(delayMarker_) != std::string::npos) delayMs = delayMs_;
  }
  // The wait runs in 10 ms steps so that stopping_ is noticed during long delays.
  for (int waited = 0; waited < delayMs && !stopping_; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {HttpAnswer(200, "OK", "Content-Type: text/html\r\n", body)};
}
