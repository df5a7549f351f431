// Requests against a loopback server: replies, failures, time-outs, cancels
// and hostile servers.
#include "engine/app/NHTTP.h"

#include <SDL2/SDL_timer.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/NHashedString.h"
#include "engine/core/NThreadTagger.h"
#include "tests/engine/app/HTTPTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/LoopbackHTTPServer.h"

namespace {

using http_test::HTTPLoopbackTest;
using http_test::kOK;
using http_test::Observed;
using trov_test::LoopbackHTTPServer;

// A server may answer 100 Continue before its reply: the final reply is the
// one delivered.
TEST_F(HTTPLoopbackTest, PostSendsItsBodyAndDeliversTheReply) {
  for (const bool interim : {false, true}) {
    SCOPED_TRACE(interim ? "after 100 Continue" : "at once");
    LoopbackHTTPServer server([interim](LoopbackHTTPServer::Connection& c) {
      if (interim) c.send("HTTP/1.1 100 Continue\r\n\r\n");
      // The answer depends on the body the server read. Both answers are five bytes long, so the
      // check of the data tells them apart and the length checks cannot.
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
    // Stops here if the count is off, since requests[0] is read next. One request also means that
    // the interim reply did not make the client send again.
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 matches at the very start or not at all, so this pins the request line
    // and the Host header, port included, as the first two lines.
    EXPECT_EQ(requests[0].rfind(
                  "POST /test HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n", 0),
              0u);
    // The length is the last header: the blank line and the body follow it directly.
    EXPECT_NE(requests[0].find("Content-Length: 5\r\n\r\nhello"), std::string::npos);
  }
}

TEST_F(HTTPLoopbackTest, ChunkedReplyArrivesWhole) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    // Sent in pieces, so the chunks straddle the client's receive blocks.
    c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Each chunk is its size in hex, a line end, the data and another line end; the size does not
    // count the line ends.
    c.send("5\r\nfirst\r\n");
    c.send("7\r\n-second\r\n");
    const std::string big(3000, 'z');
    // BB8 is hex for 3000: 11 * 256 + 11 * 16 + 8.
    c.send("BB8\r\n" + big + "\r\n");
    // A chunk of size 0 ends the body.
    c.send("0\r\n\r\n");
  });
  Observed observed;
  Run(server.port(), observed);
  EXPECT_EQ(observed.completions, 1);
  EXPECT_EQ(observed.data, "first-second" + std::string(3000, 'z'));
  EXPECT_EQ(observed.expectedTotal, -1);  // no Content-Length
}

// A reply is complete when its length, its last chunk or, lacking both, the close says so. A close
// before that point is a failure.
TEST_F(HTTPLoopbackTest, RepliesEndAtTheirFramingAndCutRepliesFail) {
  struct Case {
    const char* name;
    std::function<void(LoopbackHTTPServer::Connection&)> serve;
    bool completes;
    // What the completion callback should receive; empty where the request fails, even if part of
    // the body arrived.
    std::string data;
  };
  // The row with a chunked body beside a length would deliver "kep" if the length of 3 were
  // believed; the chunk of 4 gives "kept".
  const Case kCases[] = {
      // The server keeps the connection open after each of these replies.
      {"chunked, kept alive",
       [](auto& c) {
         c.send(kOK + "Transfer-Encoding: chunked\r\n\r\n4\r\nkept\r\n0\r\n\r\n");
         // Keeps the connection open until the client leaves. A client that waited for the server
         // to close would get nowhere and run into its idle timeout.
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
    // The end must come from the framing or the close; a request that sat waiting for more bytes
    // would be counted here.
    EXPECT_EQ(observed.timeouts, 0);
    EXPECT_EQ(observed.data, c.data);
  }
}

TEST_F(HTTPLoopbackTest, ErrorStatusesAndMissingRepliesAreFailures) {
  struct Case {
    const char* name;
    std::string reply;
  };
  // The empty reply closes the connection without a byte. The cut header block has a good status
  // line but lacks the blank line that ends the headers, so the status alone is not enough for
  // success.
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
    // The server closes after each of these replies, so the failure must be noticed at once and
    // not through the idle timeout.
    EXPECT_EQ(observed.timeouts, 0);
  }
}

TEST_F(HTTPLoopbackTest, RefusedConnectionIsAFailure) {
  int port = 0;
  {
    // Lives just long enough to be given a port; after the block nothing of this test listens
    // there, and the connection is refused.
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
    // Seven of the promised 100 bytes arrive, so the timeout has to work in the middle of a body
    // too, not just before the first byte.
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    // Staying open matters: a close here would be a cut reply, which fails without a timeout.
    c.waitForClientClose();
  });
  Observed observed;
  Run(server.port(), observed, "", 0.05f);
  EXPECT_EQ(observed.timeouts, 1);
  // A timeout is reported as a failure as well, so one silent server raises both counts.
  EXPECT_EQ(observed.failures, 1);
  EXPECT_EQ(observed.completions, 0);
}

TEST_F(HTTPLoopbackTest, CancelEndsAWorkerWithoutATimeout) {
  // Sends nothing, so the worker is still waiting for a reply when the cancel comes.
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) { c.waitForClientClose(); });
  Observed observed;
  NHTTPMsg msg;
  msg.host = "127.0.0.1";
  msg.port = server.port();
  msg.path = "/";
  msg.onFailure = &Observed::OnFailure;
  msg.onComplete = &Observed::OnComplete;
  // The worker's callbacks write to this object, so the test must not return or read it before the
  // worker has ended.
  msg.failureData = msg.completionData = &observed;
  ASSERT_TRUE(NHTTPMgr::LaunchHTTPThread(msg));
  EXPECT_EQ(NHTTPMgr::GetThreadCount(), 1);
  EXPECT_TRUE(NHTTPMgr::ThreadsAreActive());
  // After a wait of one millisecond the worker is still running, which shows that it is the cancel
  // that ends it.
  EXPECT_FALSE(NHTTPMgr::WaitForThreads(1));
  NHTTPMgr::CancelAll();
  // An ASSERT, because the counts below are settled only once the worker is done.
  ASSERT_TRUE(NHTTPMgr::WaitForThreads(10000));
  EXPECT_FALSE(NHTTPMgr::ThreadsAreActive());
  // A cancelled request still reports its end, through the failure callback.
  EXPECT_EQ(observed.failures, 1);
  EXPECT_EQ(observed.completions, 0);
  // The tagger lets go of the thread just after the worker's last act.
  for (int i = 0; i < 2000 && NThreadTagger::ThreadsAreActive(); ++i) SDL_Delay(1);
  // The loop above gives up after 2000 short delays, so a thread that is never let go fails here
  // and does not hang the test.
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
  // The refusal comes from the launch itself, as a null result; no worker starts and no callback
  // runs, so a caller has to look at the return value.
  EXPECT_FALSE(NHTTPMgr::LaunchHTTPThread(msg));
  EXPECT_FALSE(msg.mutex);
  EXPECT_EQ(NHTTPMgr::GetThreadCount(), 0);
  EXPECT_EQ(observed.failures, 0);  // nothing ran
}

// A caller's path, host, referer or content type holding a line end could
// add headers or a whole second request; any control byte, or a space in the
// path or host, changes the request's lines. Such a request is refused before
// anything is sent, with one log line that names the byte but shows none of
// the text.
TEST_F(HTTPLoopbackTest, FieldsThatWouldChangeTheRequestsLinesAreRefused) {
  // One server serves the whole table, so its list of requests grows from case to case and is
  // compared with a running count.
  LoopbackHTTPServer server(
      [](LoopbackHTTPServer::Connection& c) { c.send(LoopbackHTTPServer::Reply(200, "<ok/>")); });
  struct Case {
    const char* what;
    // A pointer to member names the field to overwrite, which lets one loop cover the path, host,
    // referer and content type.
    NString NHTTPMsg::*field;
    const char* text;
    const char* logged;  // null: sent
  };
  // Offsets count from 0 and name the first bad byte: "/test" fills 0 to 4, so the CR is at 5, and
  // the space further on is not mentioned. The last two rows guard against refusing too much:
  // spaces are allowed in a referer, though a tab is not, and a query with percent escapes is an
  // ordinary path.
  const Case kCases[] = {
      {"CR LF in the path", &NHTTPMsg::path, "/test\r\nX-Injected: 1", "path holds byte 0x0D at offset 5"},
      {"LF alone in the path", &NHTTPMsg::path, "/a\nGET /b", "path holds byte 0x0A at offset 2"},
      {"a space in the path", &NHTTPMsg::path, "/a HTTP/1.0", "path holds byte 0x20 at offset 2"},
      {"DEL in the path", &NHTTPMsg::path, "/a\x7f", "path holds byte 0x7F at offset 2"},
      {"CR LF in the host", &NHTTPMsg::host, "127.0.0.1\r\nEvil: 1", "host holds byte 0x0D at offset 9"},
      {"a space after the host", &NHTTPMsg::host, "127.0.0.1 ", "host holds byte 0x20 at offset 9"},
      {"a request after the referer", &NHTTPMsg::referer, "Tests\r\n\r\nGET /other HTTP/1.1",
       "referer holds byte 0x0D at offset 5"},
      {"ESC in the content type", &NHTTPMsg::contentType, "text/plain\x1b[2J",
       "content type holds byte 0x1B at offset 10"},
      {"a tab in the referer", &NHTTPMsg::referer, "A\tB", "referer holds byte 0x09 at offset 1"},
      {"spaces in the referer", &NHTTPMsg::referer, "Some Game 1.0", nullptr},
      {"a plain path with a query", &NHTTPMsg::path, "/dailies/index.php?a=1&b=%20", nullptr},
  };
  // Requests that should have reached the server so far; a refused case leaves it as it is.
  size_t sent = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Observed observed;
    NHTTPMsg msg;
    msg.method = NHTTPMsg::kMethodPOST;
    msg.host = "127.0.0.1";
    msg.port = server.port();
    // This and the other fields start out acceptable, so the one field replaced below is the sole
    // reason for a refusal.
    msg.path = "/test";
    msg.referer = "Tests";
    msg.body = "body";
    msg.idleTimeout = 5.0f;
    msg.onComplete = &Observed::OnComplete;
    msg.onFailure = &Observed::OnFailure;
    msg.completionData = msg.failureData = &observed;
    // Taken with its byte count: a DEL would start an image escape's 13 bytes.
    msg.*c.field = NString(c.text, int(std::strlen(c.text)));
    trov_test::LoggedOutput log;
    const bool started = NHTTPMgr::LaunchHTTPThread(msg) != nullptr;
    // Waits in both cases: for a request that was sent, the counts below need its worker to have
    // finished.
    ASSERT_TRUE(NHTTPMgr::WaitForThreads(20000));
    EXPECT_EQ(started, c.logged == nullptr);
    if (c.logged) {
      EXPECT_FALSE(msg.mutex);
      EXPECT_EQ(observed.failures + observed.completions, 0);  // nothing ran
      // Exactly one line, so a refusal neither passes in silence nor is logged twice.
      EXPECT_EQ(log.Lines((std::string("NHTTPMgr: refusing a request whose ") + c.logged).c_str()), 1)
          << log.Text();
      // The text comes from the caller and may hold line ends or escape codes that would distort
      // the log.
      EXPECT_EQ(log.Text().find(c.text), std::string::npos) << log.Text();
    } else {
      EXPECT_EQ(observed.completions, 1);
      ++sent;
    }
    // For a refused case this shows that nothing went out, not even a part that the server would
    // have taken for a request.
    EXPECT_EQ(server.requests().size(), sent);
  }
}

// Each server misbehaves in its own way, and the request must still end with exactly one
// completion or failure. The markup row is the one that succeeds: odd bytes in headers do not
// spoil a good reply.
TEST_F(HTTPLoopbackTest, HostileRepliesEndCleanly) {
  struct Case {
    const char* name;
    std::function<void(LoopbackHTTPServer::Connection&)> serve;
    bool completes;
    std::string data;
  };
  const std::string megabyte(1 << 20, 'g');
  // The huge chunk size does not fit in 64 bits and the negative one has a sign that chunk sizes
  // do not allow; both must fail without being taken for a usable length.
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
         // Runs until a send fails, which happens once the client has closed its end. The test
         // therefore finishes only if the client gives up on headers that never stop.
         while (c.send("X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n")) {
         }
       },
       false, ""},
      {"10 MB of garbage",
       [&](auto& c) {
         // Stops early when the client hangs up; the count of 10 bounds the loop if it keeps
         // reading.
         for (int i = 0; i < 10 && c.send(megabyte); ++i) {
         }
       },
       false, ""},
      {"10 MB body past the reply cap",
       [&](auto& c) {
         // 10485760 is 10 * 1048576, the ten blocks sent below, so this reply is honest about its
         // length and fails for its size alone.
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
    // The cap is 2 << 20, or 2097152 bytes, a fifth of the large body above.
    Run(server.port(), observed, "", 5.0f, 2 << 20);
    EXPECT_EQ(observed.completions, c.completes ? 1 : 0);
    EXPECT_EQ(observed.failures, c.completes ? 0 : 1);
    EXPECT_EQ(observed.data, c.data);
  }
}

TEST_F(HTTPLoopbackTest, ReplyHeadersLeaveTheNameTableAlone) {
  LoopbackHTTPServer server([](LoopbackHTTPServer::Connection& c) {
    // Static, so the number goes on rising over the connections: the headers are X-Unique-1 with
    // value-7919, then X-Unique-2 with value-15838. Repeated names could already be in the table
    // and would hide an addition.
    static int serial = 0;
    ++serial;
    c.send(LoopbackHTTPServer::Reply(200, "ok", "X-Unique-" + std::to_string(serial) + ": value-" +
                                                     std::to_string(serial * 7919) + "\r\n"));
  });
  int buckets = 0, before = 0, after = 0, shortest = 0, longest = 0;
  float mean = 0, variance = 0, deviation = 0;
  // Taken before the first request, so names added by any of the five replies would show in the
  // difference.
  NHashedStringTable::ReportStats(buckets, before, shortest, longest, mean, variance, deviation);
  for (int i = 0; i < 5; ++i) {
    Observed observed;
    Run(server.port(), observed);
    // Makes sure the reply with the new header was really received; a failed request would leave
    // the table alone for the wrong reason.
    EXPECT_EQ(observed.data, "ok");
  }
  NHashedStringTable::ReportStats(buckets, after, shortest, longest, mean, variance, deviation);
  // The table is shared, so if reply headers were entered in it a server could make it grow with
  // each answer.
  EXPECT_EQ(after, before);
}

}  // namespace
