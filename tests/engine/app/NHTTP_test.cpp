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

// ---- Reading replies ----

struct Read {
  NHTTPReply reply;
  std::string body;
  NHTTPReply::Result result = NHTTPReply::Result::NeedMore;
};

// Feeds the bytes in blocks of the given size (0: all at once), then the close.
Read ReadReply(const std::string& bytes, size_t block = 0, bool close = true) {
  Read r;
  const size_t step = block ? block : (bytes.empty() ? 1 : bytes.size());
  for (size_t at = 0; at < bytes.size(); at += step)
    r.result = NHTTPMgr::ParseReply(r.reply, bytes.data() + at, std::min(step, bytes.size() - at), false, r.body);
  if (close) r.result = NHTTPMgr::ParseReply(r.reply, nullptr, 0, true, r.body);
  return r;
}

const std::string kOK = "HTTP/1.1 200 OK\r\n";

TEST(HTTPReplyTest, DeliversWholeBodiesAndRefusesCutOrBrokenFraming) {
  using Result = NHTTPReply::Result;
  struct Case {
    const char* name;
    std::string reply;
    Result result;
    std::string body;
  };
  const Case kCases[] = {
      {"content length", kOK + "Content-Length: 5\r\n\r\nhello", Result::Complete, "hello"},
      // A transfer coding overrides a length, whichever line comes first.
      {"chunked wins over a length", kOK + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       Result::Complete, "hello"},
      {"chunked before a length", kOK + "Transfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n2\r\nab\r\n0\r\n\r\n",
       Result::Complete, "ab"},
      {"the same length twice", kOK + "Content-Length: 5\r\ncontent-length: 5\r\n\r\nhello", Result::Complete,
       "hello"},
      {"lengths that disagree", kOK + "Content-Length: 5\r\nContent-Length: 3\r\n\r\nhello", Result::Damaged, ""},
      {"lengths that disagree, the larger last", kOK + "Content-Length: 3\r\nContent-Length: 5\r\n\r\nhello",
       Result::Damaged, ""},
      {"an unknown coding beside a length", kOK + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\nab",
       Result::Damaged, ""},
      {"an unknown coding on an earlier line",
       kOK + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Result::Damaged, ""},
      {"chunked twice", kOK + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       Result::Damaged, ""},
      {"all chunks", kOK + "Transfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n1;ext=1\r\n \r\nA \r\n0123456789\r\n0\r\n\r\n",
       Result::Complete, "hello 0123456789"},
      {"trailers after the last chunk", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-Sum: 1\r\n\r\n",
       Result::Complete, "ab"},
      {"closed after the last chunk line", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n",
       Result::Complete, "ab"},
      {"identity coding", kOK + "Transfer-Encoding: identity\r\nContent-Length: 2\r\n\r\nab", Result::Complete, "ab"},
      {"lower-case names", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n<a", Result::Complete, "<a"},
      {"neither length nor chunks: the close ends it", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nuntil close",
       Result::Complete, "until close"},
      {"zero length", kOK + "Content-Length: 0\r\n\r\n", Result::Complete, ""},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", Result::Complete, ""},
      {"empty chunked", kOK + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Result::Complete, ""},
      {"announced more than sent", kOK + "Content-Length: 999999999999\r\n\r\nabc", Result::Damaged, ""},
      {"length cut short", kOK + "Content-Length: 5\r\n\r\nhell", Result::Damaged, ""},
      {"chunk larger than sent", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\nFF\r\ncd", Result::Damaged, ""},
      {"no last chunk", kOK + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", Result::Damaged, ""},
      {"cut in a size line", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1", Result::Damaged, ""},
      {"huge chunk size", kOK + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\nhello",
       Result::Damaged, ""},
      {"negative chunk size", kOK + "Transfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n", Result::Damaged, ""},
      {"chunk without its CR LF", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY3\r\ncde\r\n0\r\n\r\n",
       Result::Damaged, ""},
      {"size line with junk", kOK + "Transfer-Encoding: chunked\r\n\r\n2x\r\nab\r\n0\r\n\r\n", Result::Damaged, ""},
      {"length not a number", kOK + "Content-Length: twelve\r\n\r\nabc", Result::Damaged, ""},
      {"negative length", kOK + "Content-Length: -5\r\n\r\nabc", Result::Damaged, ""},
      {"unknown transfer coding", kOK + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", Result::Damaged, ""},
      {"header block never ends", kOK + "Content-Length: 4\r\n", Result::Damaged, ""},
      {"nothing at all", "", Result::Damaged, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every way the bytes may be split into receives reads the same.
    for (size_t block : {size_t(0), size_t(1), size_t(2), size_t(7)}) {
      SCOPED_TRACE(block);
      const Read r = ReadReply(c.reply, block);
      EXPECT_EQ(r.result, c.result) << r.reply.error;
      if (c.result == Result::Complete) {
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.reply.bodyBytes, int64_t(c.body.size()));
      } else {
        EXPECT_FALSE(r.reply.error.empty());
      }
    }
  }
}

TEST(HTTPReplyTest, EndsAtItsFramingWhileTheConnectionStaysOpen) {
  using Result = NHTTPReply::Result;
  struct Case {
    const char* name;
    std::string reply;
    Result result;
    std::string body;
  };
  const Case kCases[] = {
      {"content length", kOK + "Content-Length: 2\r\n\r\nabEXTRA", Result::Complete, "ab"},
      {"chunked", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\nEXTRA", Result::Complete, "ab"},
      {"chunked, trailers not yet ended", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n",
       Result::NeedMore, "ab"},
      {"until close", kOK + "\r\nabc", Result::NeedMore, "abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t block : {size_t(0), size_t(1)}) {
      const Read r = ReadReply(c.reply, block, false);
      EXPECT_EQ(r.result, c.result);
      EXPECT_EQ(r.body, c.body);
    }
  }
}

TEST(HTTPReplyTest, ABodyCutAtAnyLengthIsNeverWhole) {
  const std::string head = kOK + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string body = "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
  const size_t lastChunkLineEnd = body.size() - 2;  // after "0\r\n"
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Read r = ReadReply(head + body.substr(0, cut));
    if (cut < lastChunkLineEnd) {
      EXPECT_EQ(r.result, NHTTPReply::Result::Damaged);
    } else {
      EXPECT_EQ(r.result, NHTTPReply::Result::Complete);
      EXPECT_EQ(r.body, "hello world");
    }
  }
  const std::string sized = kOK + "Content-Length: 11\r\n\r\nhello world";
  for (size_t cut = 0; cut < sized.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadReply(sized.substr(0, cut)).result, NHTTPReply::Result::Damaged);
  }
}

TEST(HTTPReplyTest, ReadsTheStatusHeadersAndContentRange) {
  struct Case {
    const char* range;
    int64_t start;
    int64_t total;
  };
  const Case kCases[] = {
      {"bytes 8-15/16", 8, 16},   {"bytes 0-0/*", 0, -1},      {"BYTES  3-9/10", 3, 10},
      {"bytes 8-15/15", -1, -1},  {"bytes 9-8/16", -1, -1},    {"bytes */16", -1, 16},
      {"items 8-15/16", -1, -1},  {"bytes 8-15", -1, -1},      {"bytes 8-15/16x", -1, -1},
      {"bytes -1-15/16", -1, -1}, {"bytes */", -1, -1},        {"bytes */16x", -1, -1},
      {"bytes */*", -1, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.range);
    const Read r = ReadReply("HTTP/1.1 206 Partial\r\nContent-Range: " + std::string(c.range) +
                             "\r\nContent-Length: 1\r\n\r\nx");
    EXPECT_EQ(r.result, NHTTPReply::Result::Complete);
    EXPECT_EQ(r.reply.status, 206);
    EXPECT_EQ(r.reply.rangeStart, c.start);
    EXPECT_EQ(r.reply.rangeTotal, c.total);
    EXPECT_EQ(r.reply.contentLength, 1);
    EXPECT_EQ(r.reply.headers.at("content-range"), c.range);
  }
  const Read plain = ReadReply("HTTP/1.0 404 Not Found\r\nX-A: 1\r\n\r\n<missing/>");
  EXPECT_EQ(plain.reply.status, 404);
  EXPECT_EQ(plain.reply.rangeStart, -1);
  EXPECT_EQ(plain.reply.headerLength, int64_t(std::strlen("HTTP/1.0 404 Not Found\r\nX-A: 1\r\n\r\n")));
  EXPECT_EQ(plain.reply.framing, NHTTPReply::Framing::UntilClose);
  EXPECT_EQ(plain.body, "<missing/>");
}

TEST(HTTPReplyTest, HeaderBlocksAndTrailersAreCapped) {
  const std::string filler = "X-Filler: " + std::string(100, 'f') + "\r\n";
  std::string head = kOK;
  while (head.size() <= size_t(NHTTPMgr::kMaxHeaderBytes)) head += filler;
  EXPECT_EQ(ReadReply(head + "\r\n", 1000, false).result, NHTTPReply::Result::Damaged);

  std::string trailers = kOK + "Transfer-Encoding: chunked\r\n\r\n0\r\n";
  while (trailers.size() <= size_t(2 * NHTTPMgr::kMaxHeaderBytes)) trailers += filler;
  EXPECT_EQ(ReadReply(trailers, 1000, false).result, NHTTPReply::Result::Damaged);
}

TEST(HTTPStripResultTest, ReplacesAWholeReplyByItsBody) {
  NHTTPMsg msg;
  msg.result = kOK + "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
  msg.hasResult = true;
  ASSERT_TRUE(NHTTPMgr::StripResult(msg));
  EXPECT_EQ(msg.result, "hello");
  EXPECT_EQ(msg.httpStatus, 200);
  EXPECT_EQ(msg.headers.at("content-type"), "text/plain");
  EXPECT_EQ(msg.headerLength, int64_t(kOK.size() + 26 + 19 + 2));

  msg.result = kOK + "Content-Length: 5\r\n\r\nhel";
  msg.hasResult = true;
  EXPECT_FALSE(NHTTPMgr::StripResult(msg));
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

TEST_F(HTTPLoopbackTest, RepliesEndAtTheirFramingAndCutRepliesFail) {
  struct Case {
    const char* name;
    std::function<void(LoopbackHTTPServer::Connection&)> serve;
    bool completes;
    std::string data;
  };
  const Case kCases[] = {
      // The server keeps the connection open after each of these replies.
      {"chunked, kept alive",
       [](auto& c) {
         c.send(kOK + "Transfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n0\r\n\r\n");
         c.waitForClientClose();
       },
       true, "kept"},
      {"length, kept alive",
       [](auto& c) {
         c.send(kOK + "Content-Length: 4\r\n\r\nkept");
         c.waitForClientClose();
       },
       true, "kept"},
      // An HTTP/1.0 server without a length ends the body by closing.
      {"until the close", [](auto& c) { c.send("HTTP/1.0 200 OK\r\nServer: old\r\n\r\nwhole body"); }, true,
       "whole body"},
      {"length cut by the close", [](auto& c) { c.send(kOK + "Content-Length: 100\r\n\r\nonly ten b"); }, false, ""},
      {"chunks cut by the close",
       [](auto& c) { c.send(kOK + "Transfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n4\r\nmo"); }, false, ""},
      {"no last chunk before the close", [](auto& c) { c.send(kOK + "Transfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n"); },
       false, ""},
      // The chunks frame the body, not the length beside them.
      {"chunked beside a length",
       [](auto& c) { c.send(kOK + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n0\r\n\r\n"); },
       true, "kept"},
      {"lengths that disagree",
       [](auto& c) { c.send(kOK + "Content-Length: 4\r\nContent-Length: 2\r\n\r\nkept"); }, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LoopbackHTTPServer server(c.serve);
    Observed observed;
    Run(server.port(), observed);
    EXPECT_EQ(observed.completions, c.completes ? 1 : 0);
    EXPECT_EQ(observed.failures, c.completes ? 0 : 1);
    EXPECT_EQ(observed.timeouts, 0);
    EXPECT_EQ(observed.data, c.data);
  }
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
       [](auto& c) { c.send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nshort"); }, false, ""},
      {"markup escape bytes in headers",
       [](auto& c) { c.send(LoopbackHTTPServer::Reply(200, "ok", "X-Mark: ab\x7f\r\n\x7f: \x7f\x7f\r\n")); }, true,
       "ok"},
      {"negative chunk size",
       [](auto& c) { c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-10\r\nabc\r\n0\r\n\r\n"); }, false,
       ""},
      {"huge chunk size",
       [](auto& c) { c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\nabc"); }, false,
       ""},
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
