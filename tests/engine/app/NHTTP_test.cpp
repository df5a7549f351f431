#include "engine/app/NHTTP.h"

#include <SDL2/SDL_timer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/NHashedString.h"
#include "engine/core/NThreadTagger.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/TempUserFolder.h"

namespace {

using trov_test::LoopbackHTTPServer;

// ---- Request text ----

TEST(HTTPRequestTextTest, GetAndPostMatchTheirGoldenTexts) {
  NHTTPMsg get;
  get.method = NHTTPMsg::kMethodGET;
  get.host = "service.test";
  get.path = "/scores?id=3";
  get.referer = "Tests";
  std::string text;
  NHTTPMgr::AllocSendStringFromMessage(get, text);
  EXPECT_EQ(text,
            "GET /scores?id=3 HTTP/1.1\r\n"
            "Host: service.test\r\n"
            "Accept-Encoding: identity;q=1.0, *;q=0.0\r\n"
            "TE: identity, chunked\r\n"
            "Connection: Close\r\n"
            "Range: bytes=0-\r\n"
            "Referer: Tests\r\n"
            "\r\n");

  NHTTPMsg post;
  post.method = NHTTPMsg::kMethodPOST;
  post.host = "service.test";
  post.path = "/plov/dev/index.php";
  post.referer = "Ploventa";
  post.resumeOffset = 12;
  post.body = "hello";
  NHTTPMgr::AllocSendStringFromMessage(post, text);
  EXPECT_EQ(text,
            "POST /plov/dev/index.php HTTP/1.1\r\n"
            "Host: service.test\r\n"
            "Accept-Encoding: identity;q=1.0, *;q=0.0\r\n"
            "TE: identity, chunked\r\n"
            "Connection: Close\r\n"
            "Range: bytes=12-\r\n"
            "Referer: Ploventa\r\n"
            "Content-Type: text/plain\r\n"
            "Content-Length: 5\r\n"
            "\r\n"
            "hello\r\n");

  post.contentType = "application/x-www-form-urlencoded";
  post.body = std::string("a\0b", 3);
  NHTTPMgr::AllocSendStringFromMessage(post, text);
  EXPECT_NE(text.find("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), std::string("a\0b\r\n", 5));
}

TEST(HTTPRequestTextTest, LongFieldsAreSentWhole) {
  NHTTPMsg msg;
  msg.method = NHTTPMsg::kMethodPOST;
  const std::string host(300, 'h'), path = "/" + std::string(2000, 'p'), referer(700, 'r');
  msg.host = host.c_str();
  msg.path = path.c_str();
  msg.referer = referer.c_str();
  msg.body = "x";
  std::string text;
  NHTTPMgr::AllocSendStringFromMessage(msg, text);
  EXPECT_EQ(text.rfind("POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n", 0), 0u);
  EXPECT_NE(text.find("Referer: " + referer + "\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "\r\n\r\nx\r\n");
}

// ---- Form encoding ----

std::string EncodeText(const std::string& in) {
  char* out = nullptr;
  int length = 0;
  NURLEncoder::Encode(in.data(), int(in.size()), out, length);
  std::string text(out, size_t(length));
  EXPECT_EQ(out[length], '\0');
  delete[] out;
  return text;
}

std::string DecodeText(const std::string& in) {
  char* out = nullptr;
  int length = 0;
  NURLEncoder::Decode(in.data(), int(in.size()), out, length);
  std::string text(out, size_t(length));
  EXPECT_EQ(out[length], '\0');
  delete[] out;
  return text;
}

TEST(URLEncoderTest, EncodesPunctuationAndLineBreaksOnly) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case kCases[] = {
      {"a b&c", "a%20b%26c"},
      {"~", "%7E"},
      {"_", "%5F"},
      {"-", "%2D"},
      {".", "%2E"},
      {"\xc3\xa9", "\xc3\xa9"},  // the two bytes of a UTF-8 e-acute pass unchanged
      {"line\r\nnext", "line%0D%0Anext"},
      {"tab\there", "tab\there"},  // other control characters are copied
      {"AZaz09", "AZaz09"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(EncodeText(c.plain), c.encoded);
    EXPECT_EQ(DecodeText(c.encoded), c.plain);
  }

  // Exactly 35 byte values are encoded: 0x20-0x2F, 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E, CR and LF.
  int encoded = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, char(b));
    const std::string out = EncodeText(one);
    if (out != one) {
      ++encoded;
      char expected[4];
      std::snprintf(expected, sizeof(expected), "%%%02X", b);
      EXPECT_EQ(out, expected) << b;
      EXPECT_EQ(DecodeText(out), one) << b;
    }
  }
  EXPECT_EQ(encoded, 35);
}

TEST(URLEncoderTest, DecodeCopiesPercentSignsThatStartNoSequence) {
  EXPECT_EQ(DecodeText("100%"), "100%");
  EXPECT_EQ(DecodeText("%4"), "%4");
  EXPECT_EQ(DecodeText("%zz%41"), "%zzA");
  EXPECT_EQ(DecodeText("%7e"), "%7e");  // Encode writes upper case only
}

TEST(URLEncoderTest, FormDataJoinsPairsInKeyOrder) {
  NUtilMap<NString, NString> fields;
  fields.insert(NString("handshake"), NString("action"));
  fields.insert(NString("a b&c"), NString("context"));
  NString out;
  NURLEncoder::AllocURLEncodedPOSTData(fields, out);
  EXPECT_STREQ(out.text, "action=handshake&context=a%20b%26c");

  NUtilMap<NString, NString> none;
  out = "stale";
  NURLEncoder::AllocURLEncodedPOSTData(none, out);
  EXPECT_EQ(out.length, 0);
}

// ---- Body extraction ----

// A reply record as the worker leaves it: the whole reply, its header
// block's length and the parsed headers.
NHTTPMsg ReplyRecord(const std::string& headerLines, const std::string& bodyBytes) {
  NHTTPMsg msg;
  msg.result = "HTTP/1.1 200 OK\r\n" + headerLines + "\r\n" + bodyBytes;
  msg.hasResult = true;
  msg.headerLength = int64_t(17 + headerLines.size() + 2);
  NINIFileParser parser;
  parser.ParseINIFileText(msg.result.data(), int(msg.headerLength), &NHTTPMgr::ParseHTTPHeader, &msg.headers);
  return msg;
}

TEST(HTTPStripResultTest, ExtractsBodiesWithinWhatWasReceived) {
  struct Case {
    const char* name;
    std::string headers;
    std::string body;
    bool hasBody;
    std::string expected;
  };
  const Case kCases[] = {
      {"content length", "Content-Length: 5\r\n", "hello", true, "hello"},
      {"length wins over chunked", "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n",
       true, "5\r\n"},
      {"all chunks", "Transfer-Encoding: Chunked\r\n", "5\r\nhello\r\n1;ext=1\r\n \r\nA\r\n0123456789\r\n0\r\n\r\n",
       true, "hello 0123456789"},
      {"lower-case names", "content-length: 2\r\ncontent-type: application/xml; charset=utf-8\r\n", "<a", true,
       "<a"},
      {"announced more than sent", "Content-Length: 999999999999\r\n", "abc", true, "abc"},
      {"chunk larger than sent", "Transfer-Encoding: chunked\r\n", "2\r\nab\r\nFFFFFFFF\r\ncd", true, "abcd"},
      {"huge chunk size", "Transfer-Encoding: chunked\r\n", "FFFFFFFFFFFFFFFFFFFFFFFF\r\nhello", true, "hello"},
      {"chunks cut in the size line", "Transfer-Encoding: chunked\r\n", "2\r\nab\r\n1", true, "ab"},
      {"zero length", "Content-Length: 0\r\n", "", false, ""},
      {"negative length", "Content-Length: -5\r\n", "abc", false, ""},
      {"neither", "Content-Type: text/plain\r\n", "abc", false, ""},
      {"empty chunked", "Transfer-Encoding: chunked\r\n", "0\r\n\r\n", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NHTTPMsg msg = ReplyRecord(c.headers, c.body);
    ASSERT_TRUE(NHTTPMgr::StripResult(msg));
    EXPECT_EQ(msg.hasResult, c.hasBody);
    EXPECT_EQ(msg.result, c.expected);
    EXPECT_EQ(msg.result.c_str()[msg.result.size()], '\0');
  }
}

TEST(HTTPStripResultTest, RefusesDamagedFraming) {
  struct Case {
    const char* name;
    std::string headers;
    std::string body;
  };
  const Case kCases[] = {
      {"negative chunk size", "Transfer-Encoding: chunked\r\n", "-5\r\nhello\r\n0\r\n\r\n"},
      {"chunk without its CR LF", "Transfer-Encoding: chunked\r\n", "2\r\nabXY3\r\ncde\r\n0\r\n\r\n"},
      {"not a number", "Content-Length: twelve\r\n", "abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NHTTPMsg msg = ReplyRecord(c.headers, c.body);
    EXPECT_FALSE(NHTTPMgr::StripResult(msg));
  }
}

TEST(HTTPStripResultTest, CutsTheReplyAtEveryLengthWithoutOverreading) {
  const std::string headers = "Transfer-Encoding: chunked\r\n";
  const std::string body = "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    SCOPED_TRACE(cut);
    NHTTPMsg msg = ReplyRecord(headers, body.substr(0, cut));
    ASSERT_TRUE(NHTTPMgr::StripResult(msg));
    // Whatever arrives is a prefix of the whole body.
    EXPECT_EQ(std::string("hello world").rfind(msg.result, 0), 0u);
  }
}

TEST(HTTPStatusLineTest, ReadsTheCodeOfWellFormedLinesOnly) {
  struct Case {
    const char* line;
    int code;
  };
  const Case kCases[] = {
      {"HTTP/1.1 200 OK\r\n", 200}, {"HTTP/1.0 404 Not Found\r\n", 404}, {"HTTP/1.1 500\r\n", 500},
      {"HTTP/1.1 20 OK\r\n", 0},    {"HTTP/1.1 2000 OK\r\n", 0},          {"garbage line\r\n", 0},
      {"HTTP/1.1", 0},              {"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(NHTTPMgr::ParseStatusCode(c.line, std::strlen(c.line)), c.code);
  }
}

// ---- Against a loopback server ----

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

TEST_F(HTTPLoopbackTest, PostSendsItsBodyAndDeliversTheReply) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    c.send(LoopbackHTTPServer::Reply(200, c.body == "hello" ? "<ok/>" : "wrong", "Content-Type: text/xml\r\n"));
  });
  Observed observed;
  Run(server.port(), observed, "hello");
  EXPECT_EQ(observed.completions, 1);
  EXPECT_EQ(observed.failures, 0);
  EXPECT_EQ(observed.data, "<ok/>");
  EXPECT_EQ(observed.length, 5);
  EXPECT_EQ(observed.expectedTotal, 5);
  EXPECT_EQ(observed.finishedProgressKind, 2);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /test HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u);
  EXPECT_NE(requests[0].find("Content-Length: 5\r\n\r\nhello"), std::string::npos);
}

TEST_F(HTTPLoopbackTest, ChunkedReplyArrivesWhole) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    // Sent in pieces, so the chunks straddle the client's receive blocks.
    c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    c.send("5\r\nfirst\r\n");
    c.send("7\r\n-second\r\n");
    const std::string big(3000, 'z');
    c.send("BB8\r\n" + big + "\r\n");
    c.send("0\r\n\r\n");
  });
  Observed observed;
  Run(server.port(), observed);
  EXPECT_EQ(observed.completions, 1);
  EXPECT_EQ(observed.data, "first-second" + std::string(3000, 'z'));
  EXPECT_EQ(observed.expectedTotal, -1);  // no Content-Length
}

TEST_F(HTTPLoopbackTest, ErrorStatusesAndMissingRepliesAreFailures) {
  struct Case {
    const char* name;
    std::string reply;
  };
  const Case kCases[] = {
      {"404", LoopbackHTTPServer::Reply(404, "<error/>")},
      {"500", LoopbackHTTPServer::Reply(500, "oops")},
      {"closed without replying", ""},
      {"header block cut short", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"},
      {"no status line", "Content-Length: 2\r\n\r\nhi"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LoopbackHTTPServer server([&](LoopbackHTTPServer::Connection& connection) { connection.send(c.reply); });
    Observed observed;
    Run(server.port(), observed);
    EXPECT_EQ(observed.completions, 0);
    EXPECT_EQ(observed.failures, 1);
    EXPECT_EQ(observed.timeouts, 0);
  }
}

TEST_F(HTTPLoopbackTest, RefusedConnectionIsAFailure) {
  int port = 0;
  {
    LoopbackHTTPServer gone([](LoopbackHTTPServer::Connection&) {});
    port = gone.port();
  }
  Observed observed;
  Run(port, observed);
  EXPECT_EQ(observed.completions, 0);
  EXPECT_EQ(observed.failures, 1);
}

TEST_F(HTTPLoopbackTest, SilentServerTripsTheIdleTimeout) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    c.waitForClientClose();
  });
  Observed observed;
  Run(server.port(), observed, "", 0.05f);
  EXPECT_EQ(observed.timeouts, 1);
  EXPECT_EQ(observed.failures, 1);
  EXPECT_EQ(observed.completions, 0);
}

TEST_F(HTTPLoopbackTest, CancelEndsAWorkerWithoutATimeout) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) { c.waitForClientClose(); });
  Observed observed;
  NHTTPMsg msg;
  msg.host = "127.0.0.1";
  msg.port = server.port();
  msg.path = "/";
  msg.onFailure = &Observed::OnFailure;
  msg.onComplete = &Observed::OnComplete;
  msg.failureData = msg.completionData = &observed;
  ASSERT_TRUE(NHTTPMgr::LaunchHTTPThread(msg));
  EXPECT_EQ(NHTTPMgr::GetThreadCount(), 1);
  EXPECT_TRUE(NHTTPMgr::ThreadsAreActive());
  EXPECT_FALSE(NHTTPMgr::WaitForThreads(1));
  NHTTPMgr::CancelAll();
  ASSERT_TRUE(NHTTPMgr::WaitForThreads(10000));
  EXPECT_FALSE(NHTTPMgr::ThreadsAreActive());
  EXPECT_EQ(observed.failures, 1);
  EXPECT_EQ(observed.completions, 0);
  // The tagger lets go of the thread just after the worker's last act.
  for (int i = 0; i < 2000 && NThreadTagger::ThreadsAreActive(); ++i) SDL_Delay(1);
  EXPECT_FALSE(NThreadTagger::ThreadsAreActive());
}

TEST_F(HTTPLoopbackTest, CredentialsAreRefusedWithoutEncryption) {
  Observed observed;
  NHTTPMsg msg;
  msg.host = "127.0.0.1";
  msg.path = "/";
  msg.authUser = "user";
  msg.authPassword = "secret";
  msg.onFailure = &Observed::OnFailure;
  msg.failureData = &observed;
  EXPECT_FALSE(NHTTPMgr::LaunchHTTPThread(msg));
  EXPECT_FALSE(msg.mutex);
  EXPECT_EQ(NHTTPMgr::GetThreadCount(), 0);
  EXPECT_EQ(observed.failures, 0);  // nothing ran
}

TEST_F(HTTPLoopbackTest, HostileRepliesEndCleanly) {
  struct Case {
    const char* name;
    std::function<void(LoopbackHTTPServer::Connection&)> serve;
    bool completes;
    std::string data;
  };
  const std::string megabyte(1 << 20, 'g');
  const Case kCases[] = {
      {"huge Content-Length, short body",
       [](auto& c) { c.send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nshort"); }, true, "short"},
      {"markup escape bytes in headers",
       [](auto& c) { c.send(LoopbackHTTPServer::Reply(200, "ok", "X-Mark: ab\x7f\r\n\x7f: \x7f\x7f\r\n")); }, true,
       "ok"},
      {"negative chunk size",
       [](auto& c) { c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-10\r\nabc\r\n0\r\n\r\n"); }, false,
       ""},
      {"huge chunk size",
       [](auto& c) { c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\nabc"); }, true,
       "abc"},
      {"endless headers",
       [](auto& c) {
         c.send("HTTP/1.1 200 OK\r\n");
         while (c.send("X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n")) {
         }
       },
       false, ""},
      {"10 MB of garbage",
       [&](auto& c) {
         for (int i = 0; i < 10 && c.send(megabyte); ++i) {
         }
       },
       false, ""},
      {"10 MB body past the reply cap",
       [&](auto& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n");
         for (int i = 0; i < 10 && c.send(megabyte); ++i) {
         }
       },
       false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LoopbackHTTPServer server(c.serve);
    Observed observed;
    Run(server.port(), observed, "", 5.0f, 2 << 20);
    EXPECT_EQ(observed.completions, c.completes ? 1 : 0);
    EXPECT_EQ(observed.failures, c.completes ? 0 : 1);
    EXPECT_EQ(observed.data, c.data);
  }
}

TEST_F(HTTPLoopbackTest, ReplyHeadersLeaveTheNameTableAlone) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    static int serial = 0;
    ++serial;
    c.send(LoopbackHTTPServer::Reply(200, "ok", "X-Unique-" + std::to_string(serial) + ": value-" +
                                                     std::to_string(serial * 7919) + "\r\n"));
  });
  int buckets = 0, before = 0, after = 0, shortest = 0, longest = 0;
  float mean = 0, variance = 0, deviation = 0;
  NHashedStringTable::ReportStats(buckets, before, shortest, longest, mean, variance, deviation);
  for (int i = 0; i < 5; ++i) {
    Observed observed;
    Run(server.port(), observed);
    EXPECT_EQ(observed.data, "ok");
  }
  NHashedStringTable::ReportStats(buckets, after, shortest, longest, mean, variance, deviation);
  EXPECT_EQ(after, before);
}

std::string ReadFile(const std::string& path) {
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

TEST_F(HTTPLoopbackTest, DownloadsCheckTheirChecksumAndMoveThePartFile) {
  const std::string whole = "0123456789abcdef";
  // XOR of the little-endian words "0123", "4567", "89ab", "cdef":
  // 0x33323130 ^ 0x37363534 ^ 0x62613938 ^ 0x66656463 = 0x0000595f.
  const char* kChecksum = "0000595f";
  struct Case {
    const char* name;
    std::string checksum;
    std::string finalBefore;  // empty: no final file
    std::string partBefore;   // empty: no part file
    bool resume;
    int status;
    std::string served;
    std::string finalAfter;
    std::string partAfter;
    bool completes;
    std::set<int> kinds;
  };
  const Case kCases[] = {
      {"fresh", kChecksum, "", "", false, 200, whole, whole, "<missing>", true, {2, 3, 6}},
      {"no checksum", "", "", "stale", false, 200, whole, whole, "<missing>", true, {2}},
      {"same as the final file", kChecksum, whole, "", false, 200, whole, whole, "<missing>", true, {2, 3, 5}},
      {"mismatch", "deadbeef", "old", "", false, 200, whole, "old", whole, true, {2, 3, 4}},
      {"resumed", kChecksum, "", "01234567", true, 206, "89abcdef", whole, "<missing>", true, {2, 3, 6}},
      {"error status", kChecksum, "old", "0123", true, 404, "missing", "old", "0123", false, {}},
  };
  trov_test::TempUserFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder.root() + "/download.bin";
    std::remove(target.c_str());
    std::remove((target + ".part").c_str());
    if (!c.finalBefore.empty()) WriteFile(target, c.finalBefore);
    if (!c.partBefore.empty()) WriteFile(target + ".part", c.partBefore);

    LoopbackHTTPServer server([&](LoopbackHTTPServer::Connection& connection) {
      connection.send(LoopbackHTTPServer::Reply(c.status, c.served));
    });
    Observed observed;
    NHTTPMsg msg;
    msg.host = "127.0.0.1";
    msg.port = server.port();
    msg.path = "/file";
    msg.downloadPath = target.c_str();
    msg.expectedChecksum = c.checksum.c_str();
    msg.resume = c.resume;
    msg.resumeOffset = c.resume ? int(c.partBefore.size()) : 0;
    msg.idleTimeout = 5.0f;
    msg.onComplete = &Observed::OnComplete;
    msg.onFailure = &Observed::OnFailure;
    msg.onProgress = &Observed::OnProgress;
    msg.completionData = msg.failureData = msg.progressData = &observed;
    ASSERT_TRUE(NHTTPMgr::LaunchHTTPThread(msg));
    ASSERT_TRUE(NHTTPMgr::WaitForThreads(20000));

    EXPECT_EQ(observed.completions, c.completes ? 1 : 0);
    EXPECT_EQ(observed.failures, c.completes ? 0 : 1);
    EXPECT_FALSE(observed.hadData);
    EXPECT_EQ(observed.progressKinds, c.kinds);
    EXPECT_EQ(ReadFile(target), c.finalAfter);
    EXPECT_EQ(ReadFile(target + ".part"), c.partAfter);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("Range: bytes=" + std::to_string(msg.resumeOffset) + "-\r\n"), std::string::npos);
  }
}

TEST(HTTPMainThreadQueueTest, RunsQueuedTasksInOrderOnTheDrainingThread) {
  std::string order;
  NHTTPMgr::QueueForMainThread([&] { order += 'a'; });
  NHTTPMgr::QueueForMainThread([&] {
    order += 'b';
    // Queued while draining: runs at the next drain, not this one.
    NHTTPMgr::QueueForMainThread([&] { order += 'c'; });
  });
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(), 2);
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(), 1);
  EXPECT_EQ(order, "abc");
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(1), 0);

  NHTTPMgr::QueueForMainThread([&] { order += 'd'; });
  NHTTPMgr::ClearMainThreadQueue();
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(), 0);
  EXPECT_EQ(order, "abc");
}

}  // namespace
