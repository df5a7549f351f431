#pragma once
// What the HTTP tests against a loopback server share: the record of one
// request's callbacks, the fixture that runs a request and waits for every
// worker, and the status line replies begin with.

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

#include "engine/app/NHTTP.h"

namespace http_test {

inline const std::string kOK = "HTTP/1.1 200 OK\r\n";

// What the callbacks of one request saw.
struct Observed {
  std::mutex mutex;
  int completions = 0;
  int failures = 0;
  int timeouts = 0;
  bool hadData = false;
  std::string data;
  int length = -1;
  int expectedTotal = 0;
  int finishedProgressKind = -1;

  static void OnComplete(const char* data, int length, int expectedTotal, void* self) {
    auto* o = static_cast<Observed*>(self);
    std::lock_guard<std::mutex> lock(o->mutex);
    ++o->completions;
    o->hadData = data != nullptr;
    if (data) {
      EXPECT_EQ(data[length], '\0');
      o->data.assign(data, size_t(length));
    }
    o->length = length;
    o->expectedTotal = expectedTotal;
  }
  static void OnFailure(void* self) {
    auto* o = static_cast<Observed*>(self);
    std::lock_guard<std::mutex> lock(o->mutex);
    ++o->failures;
  }
  static void OnTimeout(void* self) {
    auto* o = static_cast<Observed*>(self);
    std::lock_guard<std::mutex> lock(o->mutex);
    EXPECT_EQ(o->failures, 0);  // the time-out is reported first
    ++o->timeouts;
  }
  static void OnProgress(int, int, void* self, int kind) {
    auto* o = static_cast<Observed*>(self);
    std::lock_guard<std::mutex> lock(o->mutex);
    if (kind == 2) o->finishedProgressKind = kind;
    o->progressKinds.insert(kind);
  }
  std::set<int> progressKinds;
};

class HTTPLoopbackTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(NHTTPMgr::WaitForThreads(10000));
    EXPECT_EQ(NHTTPMgr::GetThreadCount(), 0);
  }

  // Sends one request to the server and waits for its worker to end.
  static void Run(int port, Observed& observed, const std::string& body = "", float idleTimeout = 5.0f,
                  int maxReplyBytes = NHTTPMsg::kDefaultMaxReplyBytes) {
    NHTTPMsg msg;
    msg.method = body.empty() ? NHTTPMsg::kMethodGET : NHTTPMsg::kMethodPOST;
    msg.host = "127.0.0.1";
    msg.port = port;
    msg.path = "/test";
    msg.referer = "Tests";
    msg.body = body;
    msg.idleTimeout = idleTimeout;
    msg.maxReplyBytes = maxReplyBytes;
    msg.onComplete = &Observed::OnComplete;
    msg.onFailure = &Observed::OnFailure;
    msg.onTimeout = &Observed::OnTimeout;
    msg.onProgress = &Observed::OnProgress;
    msg.completionData = msg.failureData = msg.timeoutData = msg.progressData = &observed;
    ASSERT_TRUE(NHTTPMgr::LaunchHTTPThread(msg));
    ASSERT_TRUE(NHTTPMgr::WaitForThreads(20000));
  }
};

}  // namespace http_test
