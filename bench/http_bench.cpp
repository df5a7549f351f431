// Costs of the HTTP client over loopback: receiving a large reply (the
// gathered reply grows geometrically, not block by block), and many replies
// with unique header values, whose names and values must not pile up in the
// process-wide name table.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/NHTTP.h"
#include "engine/core/NHashedString.h"
#include "tests/support/LoopbackHTTPServer.h"

namespace {

using trov_test::LoopbackHTTPServer;

struct Received {
  int length = -1;
  int failures = 0;
};

void OnComplete(const char*, int length, int, void* data) { static_cast<Received*>(data)->length = length; }
void OnFailure(void* data) { ++static_cast<Received*>(data)->failures; }

bool Fetch(int port, Received& received) {
  NHTTPMsg msg;
  msg.host = "127.0.0.1";
  msg.port = port;
  msg.path = "/";
  msg.referer = "Bench";
  msg.idleTimeout = 10.0f;
  msg.onComplete = &OnComplete;
  msg.onFailure = &OnFailure;
  msg.completionData = msg.failureData = &received;
  return NHTTPMgr::LaunchHTTPThread(msg) && NHTTPMgr::WaitForThreads(30000);
}

int NameTableSize() {
  int buckets = 0, total = 0, shortest = 0, longest = 0;
  float mean = 0, variance = 0, deviation = 0;
  NHashedStringTable::ReportStats(buckets, total, shortest, longest, mean, variance, deviation);
  return total;
}

// Goal: a 1 MB reply received in under 100 ms (the whole request: connect,
// send, receive, extract, deliver).
void BM_Receive1MBReply(benchmark::State& state) {
  const std::string reply = LoopbackHTTPServer::Reply(200, std::string(1 << 20, 'r'));
  LoopbackHTTPServer server([&](LoopbackHTTPServer::Connection& c) { c.send(reply); });
  for (auto _ : state) {
    Received received;
    if (!Fetch(server.port(), received) || received.length != (1 << 20)) {
      state.SkipWithError("the reply did not arrive whole");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Receive1MBReply)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: 1,000 replies, each with header names and values never seen before,
// leave the name table as it was (counter NameTableGrowth = 0).
void BM_UniqueHeaderReplies(benchmark::State& state) {
  int serial = 0;
  LoopbackHTTPServer server([&](LoopbackHTTPServer::Connection& c) {
    ++serial;
    c.send(LoopbackHTTPServer::Reply(200, "ok", "X-Request-" + std::to_string(serial) + ": unique-" +
                                                     std::to_string(serial) + "\r\nSet-Token: t" +
                                                     std::to_string(serial * 31) + "\r\n"));
  });
  const int before = NameTableSize();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      Received received;
      if (!Fetch(server.port(), received) || received.length != 2) {
        state.SkipWithError("a reply went missing");
        return;
      }
    }
  }
  state.counters["NameTableGrowth"] = double(NameTableSize() - before);
}
BENCHMARK(BM_UniqueHeaderReplies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
