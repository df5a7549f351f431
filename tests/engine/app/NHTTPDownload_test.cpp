// Downloads to a file: the checksum, the part file, resuming and streaming.
#include "engine/app/NHTTP.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "tests/engine/app/HTTPTestSupport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/OutputHazards.h"
#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace {

using http_test::HTTPLoopbackTest;
using http_test::kOK;
using http_test::Observed;
using trov_test::LoopbackHTTPServer;

std::string ReadFileOrMissing(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "<missing>";
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

struct DownloadResult {
  bool launched = false;
  std::string request;
};

// Downloads from a server that answers with the given handler; waits for the worker.
DownloadResult Download(Observed& observed, const std::string& target, LoopbackHTTPServer::Handler serve,
                        bool resume, int resumeOffset, const std::string& checksum = "", float idleTimeout = 5.0f,
                        int maxReplyBytes = NHTTPMsg::kDefaultMaxReplyBytes) {
  LoopbackHTTPServer server(std::move(serve));
  NHTTPMsg msg;
  msg.host = "127.0.0.1";
  msg.port = server.port();
  msg.path = "/file";
  msg.downloadPath = target.c_str();
  msg.expectedChecksum = checksum.c_str();
  msg.resume = resume;
  msg.resumeOffset = resumeOffset;
  msg.idleTimeout = idleTimeout;
  msg.maxReplyBytes = maxReplyBytes;
  msg.onComplete = &Observed::OnComplete;
  msg.onFailure = &Observed::OnFailure;
  msg.onTimeout = &Observed::OnTimeout;
  msg.onProgress = &Observed::OnProgress;
  msg.completionData = msg.failureData = msg.timeoutData = msg.progressData = &observed;
  DownloadResult result;
  result.launched = NHTTPMgr::LaunchHTTPThread(msg) != nullptr && NHTTPMgr::WaitForThreads(20000);
  const auto requests = server.requests();
  if (!requests.empty()) result.request = requests[0];
  return result;
}

TEST_F(HTTPLoopbackTest, DownloadsCheckTheirChecksumAndMoveThePartFile) {
  const std::string whole = "0123456789abcdef";
  // XOR of the little-endian words "0123", "4567", "89ab", "cdef":
  // 0x33323130 ^ 0x37363534 ^ 0x62613938 ^ 0x66656463 = 0x0000595f.
  const char* kChecksum = "0000595f";
  const std::string kMissing = "<missing>";
  struct Case {
    const char* name;
    std::string checksum;
    std::string finalBefore;  // empty: no final file
    std::string partBefore;   // empty: no part file
    bool resume;
    std::string reply;
    std::string finalAfter;
    std::string partAfter;
    bool completes;
    std::set<int> kinds;
  };
  const std::string rest = LoopbackHTTPServer::Reply(206, "89abcdef", "Content-Range: bytes 8-15/16\r\n");
  const Case kCases[] = {
      {"fresh", kChecksum, "", "", false, LoopbackHTTPServer::Reply(200, whole), whole, kMissing, true, {2, 3, 6}},
      {"no checksum", "", "", "stale", false, LoopbackHTTPServer::Reply(200, whole), whole, kMissing, true, {2}},
      {"same as the final file", kChecksum, whole, "", false, LoopbackHTTPServer::Reply(200, whole), whole, kMissing,
       true, {2, 3, 5}},
      {"mismatch", "deadbeef", "old", "", false, LoopbackHTTPServer::Reply(200, whole), "old", whole, true, {2, 3, 4}},
      {"resumed", kChecksum, "", "01234567", true, rest, whole, kMissing, true, {2, 3, 6}},
      {"resumed over a longer part file", kChecksum, "", "01234567zzzz", true, rest, whole, kMissing, true, {2, 3, 6}},
      // The server ignored the Range header: its body is the whole file.
      {"resume answered 200", kChecksum, "", "01234567", true, LoopbackHTTPServer::Reply(200, whole), whole, kMissing,
       true, {2, 3, 6}},
      {"resume answered another range", kChecksum, "old", "01234567", true,
       LoopbackHTTPServer::Reply(206, "4567", "Content-Range: bytes 4-7/16\r\n"), "old", "01234567", false, {}},
      {"resume answered 206 without a range", kChecksum, "old", "01234567", true,
       LoopbackHTTPServer::Reply(206, "89abcdef"), "old", "01234567", false, {}},
      {"error status", kChecksum, "old", "0123", true, LoopbackHTTPServer::Reply(404, "missing"), "old", "0123", false,
       {}},
      // Cut short: the good final file stays; what arrived waits in the part file.
      {"length cut short", kChecksum, "old", "", false, kOK + "Content-Length: 16\r\n\r\n01234567", "old", "01234567",
       false, {}},
      {"chunks cut short", kChecksum, "old", "", false,
       kOK + "Transfer-Encoding: chunked\r\n\r\n8\r\n01234567\r\n8\r\n89ab", "old", "0123456789ab", false, {}},
      {"chunked whole", kChecksum, "old", "", false,
       kOK + "Transfer-Encoding: chunked\r\n\r\n8\r\n01234567\r\n8\r\n89abcdef\r\n0\r\n\r\n", whole, kMissing, true,
       {2, 3, 6}},
  };
  trov_test::TempUserFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder.root() + "/download.bin";
    std::remove(target.c_str());
    std::remove((target + ".part").c_str());
    if (!c.finalBefore.empty()) WriteFile(target, c.finalBefore);
    if (!c.partBefore.empty()) WriteFile(target + ".part", c.partBefore);

    Observed observed;
    const int offset = c.resume ? 8 : 0;
    const DownloadResult r = Download(
        observed, target, [&](LoopbackHTTPServer::Connection& connection) { connection.send(c.reply); }, c.resume,
        offset, c.checksum);
    ASSERT_TRUE(r.launched);
    EXPECT_EQ(observed.completions, c.completes ? 1 : 0);
    EXPECT_EQ(observed.failures, c.completes ? 0 : 1);
    EXPECT_FALSE(observed.hadData);
    EXPECT_EQ(observed.progressKinds, c.kinds);
    if (c.completes) {
      // The whole file's size, however much of it was asked for; unknown without a length.
      EXPECT_EQ(observed.expectedTotal, c.reply.find("Content-Length") != std::string::npos ? 16 : -1);
    }
    EXPECT_EQ(ReadFileOrMissing(target), c.finalAfter);
    EXPECT_EQ(ReadFileOrMissing(target + ".part"), c.partAfter);
    EXPECT_NE(r.request.find("Range: bytes=" + std::to_string(offset) + "-\r\n"), std::string::npos);
  }
}

// A resume whose part file already holds the whole file asks for bytes past
// the end, and a server answers 416 with the file's length, as nginx does.
// The part is finished when it is exactly that file; a part that cannot be
// it is removed, so the next try downloads afresh instead of failing for ever.
TEST_F(HTTPLoopbackTest, AResumeAnswered416FinishesAWholePartOrDropsABadOne) {
  const std::string whole = "0123456789abcdef";
  const char* kChecksum = "0000595f";  // as above
  const std::string kMissing = "<missing>";
  const std::string page = "<html><head><title>416 Requested Range Not Satisfiable</title></head></html>\r\n";
  const std::string unsatisfiable = LoopbackHTTPServer::Reply(416, page, "Content-Range: bytes */16\r\n");
  struct Case {
    const char* name;
    std::string checksum;
    std::string partBefore;
    std::string reply;
    std::string finalAfter;
    std::string partAfter;
    bool completes;
    std::set<int> kinds;
  };
  const Case kCases[] = {
      {"the part is the file", kChecksum, whole, unsatisfiable, whole, kMissing, true, {2, 3, 6}},
      {"the part is the file, no checksum", "", whole, unsatisfiable, whole, kMissing, true, {2}},
      {"the whole length with other bytes", kChecksum, "0123456789abcdeX", unsatisfiable, "old", kMissing, false,
       {3, 4}},
      {"a part longer than the file", "", whole + "zzzz", unsatisfiable, "old", kMissing, false, {}},
      {"no length in the answer", kChecksum, whole, LoopbackHTTPServer::Reply(416, page), "old", whole, false, {}},
      {"a length the part does not reach", kChecksum, whole,
       LoopbackHTTPServer::Reply(416, page, "Content-Range: bytes */32\r\n"), "old", whole, false, {}},
  };
  trov_test::TempUserFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder.root() + "/download.bin";
    WriteFile(target, "old");
    WriteFile(target + ".part", c.partBefore);
    Observed observed;
    const int offset = int(c.partBefore.size());
    const DownloadResult r = Download(
        observed, target, [&](LoopbackHTTPServer::Connection& connection) { connection.send(c.reply); }, true,
        offset, c.checksum);
    ASSERT_TRUE(r.launched);
    EXPECT_NE(r.request.find("Range: bytes=" + std::to_string(offset) + "-\r\n"), std::string::npos);
    EXPECT_EQ(observed.completions, c.completes ? 1 : 0);
    EXPECT_EQ(observed.failures, c.completes ? 0 : 1);
    EXPECT_EQ(observed.progressKinds, c.kinds);
    if (c.completes) {
      EXPECT_EQ(observed.expectedTotal, 16);
    }
    EXPECT_EQ(ReadFileOrMissing(target), c.finalAfter);
    EXPECT_EQ(ReadFileOrMissing(target + ".part"), c.partAfter);
  }
  // Without a resume a 416 is an error like any other.
  Observed observed;
  const std::string target = folder.root() + "/fresh.bin";
  const DownloadResult r = Download(
      observed, target, [&](LoopbackHTTPServer::Connection& connection) { connection.send(unsatisfiable); }, false, 0,
      kChecksum);
  ASSERT_TRUE(r.launched);
  EXPECT_EQ(observed.failures, 1);
  EXPECT_EQ(ReadFileOrMissing(target), kMissing);
}

// A link planted at the part file's name is never written through: the
// resume fails and what the link leads to stays as it was.
TEST_F(HTTPLoopbackTest, AResumeNeverWritesThroughALinkAtThePartFilesName) {
  trov_test::TempUserFolder folder;
  const std::string target = folder.root() + "/download.bin";
  const std::string victim = folder.root() + "/victim";
  WriteFile(victim, "01234567");
  ASSERT_EQ(::symlink(victim.c_str(), (target + ".part").c_str()), 0);
  Observed observed;
  const std::string rest = LoopbackHTTPServer::Reply(206, "89abcdef", "Content-Range: bytes 8-15/16\r\n");
  const DownloadResult r = Download(
      observed, target, [&](LoopbackHTTPServer::Connection& connection) { connection.send(rest); }, true, 8);
  ASSERT_TRUE(r.launched);
  EXPECT_EQ(observed.completions, 0);
  EXPECT_EQ(observed.failures, 1);
  EXPECT_EQ(ReadFileOrMissing(victim), "01234567");
  EXPECT_EQ(ReadFileOrMissing(target), "<missing>");
}

// The finished part file takes the download's name in place of a file or a
// link there (never written through); a folder or fifo standing there is
// left as it is, the download fails and what arrived waits in the part file.
TEST_F(HTTPLoopbackTest, AFinishedDownloadLandsInPlaceOfAFileOrALinkOnly) {
  const std::string whole = "0123456789abcdef";
  trov_test::TempUserFolder folder;
  const std::string victim = folder.root() + "/victim";
  WriteFile(victim, "not the download");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> plant;
    bool lands;
  };
  const Case kCases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"a file", [](const std::string& at) { WriteFile(at, "old"); }, true},
      {"a link", [&](const std::string& at) { ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0); }, true},
      {"a folder", [](const std::string& at) { ASSERT_EQ(::mkdir(at.c_str(), 0755), 0); }, false},
      {"a fifo", [](const std::string& at) { ASSERT_TRUE(trov_test::MakeFifo(at)); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder.root() + "/" + c.name;
    c.plant(target);
    Observed observed;
    const DownloadResult r = Download(
        observed, target,
        [&](LoopbackHTTPServer::Connection& connection) { connection.send(LoopbackHTTPServer::Reply(200, whole)); },
        false, 0);
    ASSERT_TRUE(r.launched);
    EXPECT_EQ(observed.completions, c.lands ? 1 : 0);
    EXPECT_EQ(observed.failures, c.lands ? 0 : 1);
    if (c.lands) {
      EXPECT_FALSE(trov_test::IsLink(target));
      EXPECT_EQ(ReadFileOrMissing(target), whole);
      EXPECT_EQ(ReadFileOrMissing(target + ".part"), "<missing>");
    } else {
      EXPECT_EQ(ReadFileOrMissing(target + ".part"), whole);
    }
  }
  EXPECT_EQ(ReadFileOrMissing(victim), "not the download");
  EXPECT_TRUE(trov_test::IsFolder(folder.root() + "/a folder"));
  EXPECT_TRUE(trov_test::IsFifo(folder.root() + "/a fifo"));
}

TEST_F(HTTPLoopbackTest, DownloadsStreamToThePartFileAndResumeAfterAStall) {
  trov_test::TempUserFolder folder;
  const std::string target = folder.root() + "/big.bin";
  std::string whole(1 << 20, '\0');
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = char((i * 7919) >> 5);
  const size_t half = whole.size() / 2;

  // The server stalls halfway: the request times out, and the half that came
  // is in the part file, not lost in memory.
  {
    Observed observed;
    const DownloadResult r = Download(
        observed, target,
        [&](LoopbackHTTPServer::Connection& c) {
          const std::string reply = LoopbackHTTPServer::Reply(200, whole);
          c.send(reply.substr(0, reply.size() - whole.size() + half));
          c.waitForClientClose();
        },
        false, 0, "", 1.0f);  // long enough that a busy machine still delivers the half
    ASSERT_TRUE(r.launched);
    EXPECT_EQ(observed.timeouts, 1);
    EXPECT_EQ(observed.completions, 0);
    EXPECT_EQ(ReadFileOrMissing(target), "<missing>");
  }
  const std::string part = ReadFileOrMissing(target + ".part");
  ASSERT_GT(part.size(), 0u);
  ASSERT_LE(part.size(), half);
  EXPECT_EQ(part, whole.substr(0, part.size()));

  // Resumed from there, the rest arrives; the reply is far past the in-memory
  // cap of text replies, which downloads do not have.
  Observed observed;
  const std::string range = "Content-Range: bytes " + std::to_string(part.size()) + "-" +
                            std::to_string(whole.size() - 1) + "/" + std::to_string(whole.size()) + "\r\n";
  const DownloadResult r = Download(
      observed, target,
      [&](LoopbackHTTPServer::Connection& c) { c.send(LoopbackHTTPServer::Reply(206, whole.substr(part.size()), range)); },
      true, int(part.size()), "", 5.0f, 64 << 10);
  ASSERT_TRUE(r.launched);
  EXPECT_EQ(observed.completions, 1);
  EXPECT_EQ(observed.failures, 0);
  EXPECT_EQ(observed.expectedTotal, int(whole.size()));
  EXPECT_TRUE(ReadFileOrMissing(target) == whole);
  EXPECT_EQ(ReadFileOrMissing(target + ".part"), "<missing>");
}

}  // namespace
