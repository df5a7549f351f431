// Reading replies: bodies whole or refused by their framing, status lines,
// headers and the caps on them.
#include "engine/app/NHTTP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/engine/app/HTTPTestSupport.h"

namespace {

using http_test::kOK;

// One reply as the parser left it. The reply field carries the parsing state from one call to the
// next, body gathers the decoded bytes, and result is the verdict of the last call alone. With no
// bytes and no close, no call is made and result stays NeedMore.
struct Read {
  NHTTPReply reply;
  std::string body;
  NHTTPReply::Result result = NHTTPReply::Result::NeedMore;
};

// Feeds the bytes in blocks of the given size (0: all at once), then the close.
Read ReadReply(const std::string& bytes, size_t block = 0, bool close = true) {
  Read r;
  // The step is never zero, so the loop moves on. A reply of 12 bytes in blocks of 7 arrives as 7
  // and then 5, the last block being cut to what is left.
  const size_t step = block ? block : (bytes.empty() ? 1 : bytes.size());
  // The loop does not stop at a verdict, so bytes after the end of a reply are still handed to the
  // parser. Once it has said Complete or Damaged it has to keep saying so, or the last call would
  // hide the earlier answer.
  for (size_t at = 0; at < bytes.size(); at += step)
    r.result = NHTTPMgr::ParseReply(r.reply, bytes.data() + at, std::min(step, bytes.size() - at), false, r.body);
  // The close is a call with no bytes and the flag set. It completes a body that has no other end
  // and turns one that is still short of its framing into Damaged.
  if (close) r.result = NHTTPMgr::ParseReply(r.reply, nullptr, 0, true, r.body);
  return r;
}


// All the rows end with a close, so NeedMore is no possible outcome: a reply is either proven
// whole by its framing or refused.
TEST(HTTPReplyTest, DeliversWholeBodiesAndRefusesCutOrBrokenFraming) {
  using Result = NHTTPReply::Result;
  struct Case {
    const char* name;
    std::string reply;
    Result result;
    // Compared only for Complete rows. The empty text in Damaged rows is a filler and does not
    // promise that nothing was decoded before the fault.
    std::string body;
  };
  // Chunk sizes are hexadecimal: "A " announces ten bytes, its trailing space being allowed, and
  // in "1;ext=1" what follows the semicolon is passed over. "FF" promises 255 bytes where two
  // arrive, and a size of 24 hex digits does not fit in 64 bits, so both are refused. The line
  // with size 0 already proves the body whole, which is why a close right after it still gives
  // Complete.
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
      // The block size joins the row's name in a failure message, since a fault may show up at one
      // split only.
      SCOPED_TRACE(block);
      const Read r = ReadReply(c.reply, block);
      EXPECT_EQ(r.result, c.result) << r.reply.error;
      if (c.result == Result::Complete) {
        EXPECT_EQ(r.body, c.body);
        // The count is of decoded bytes without size lines and line ends: the row "all chunks"
        // gives 16, for "hello", a space and ten digits.
        EXPECT_EQ(r.reply.bodyBytes, int64_t(c.body.size()));
      } else {
        // A refused reply has to say why, because callers get no other detail than this text.
        EXPECT_FALSE(r.reply.error.empty());
      }
    }
  }
}

// Without the close, only the reply's own framing can end it. This is what lets a reader stop
// while the server keeps the connection open.
TEST(HTTPReplyTest, EndsAtItsFramingWhileTheConnectionStaysOpen) {
  using Result = NHTTPReply::Result;
  struct Case {
    const char* name;
    std::string reply;
    Result result;
    std::string body;
  };
  // The third row differs from its twin in the table above only by the missing close: after
  // "0\r\n" trailers may still follow, so the answer is NeedMore here and Complete there. A body
  // that runs until the close can never be complete in this test.
  const Case kCases[] = {
      {"content length", kOK + "Content-Length: 2\r\n\r\nabEXTRA", Result::Complete, "ab"},
      {"chunked", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\nEXTRA", Result::Complete, "ab"},
      {"chunked, trailers not yet ended", kOK + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n",
       Result::NeedMore, "ab"},
      {"until close", kOK + "\r\nabc", Result::NeedMore, "abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // All at once, EXTRA comes in the same call as the end of the body. Byte by byte, it comes in
    // calls made after the verdict, which must neither change it nor add to the body.
    for (size_t block : {size_t(0), size_t(1)}) {
      const Read r = ReadReply(c.reply, block, false);
      EXPECT_EQ(r.result, c.result);
      // The body is checked for NeedMore rows too: decoded bytes are appended as they arrive, not
      // held back until the end.
      EXPECT_EQ(r.body, c.body);
    }
  }
}

TEST(HTTPReplyTest, ABodyCutAtAnyLengthIsNeverWhole) {
  const std::string head = kOK + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string body = "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
  // The body is 26 bytes long, so this is 24. Cuts 0 to 23 lack a full last chunk line, and cut 23
  // ends in "0\r". Cuts 24, 25 and 26 have it and count as whole.
  const size_t lastChunkLineEnd = body.size() - 2;  // after "0\r\n"
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The header block is always sent in full here; only the chunked body is cut.
    const Read r = ReadReply(head + body.substr(0, cut));
    if (cut < lastChunkLineEnd) {
      EXPECT_EQ(r.result, NHTTPReply::Result::Damaged);
    } else {
      EXPECT_EQ(r.result, NHTTPReply::Result::Complete);
      EXPECT_EQ(r.body, "hello world");
    }
  }
  const std::string sized = kOK + "Content-Length: 11\r\n\r\nhello world";
  // The cut runs through the status line and headers as well, from nothing at all up to one byte
  // short. The full length is left out because that reply would be complete.
  for (size_t cut = 0; cut < sized.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadReply(sized.substr(0, cut)).result, NHTTPReply::Result::Damaged);
  }
}

// A Content-Range that can't be read does not spoil the reply: the result stays Complete and the
// fields that could not be read are -1.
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
    // This is the length of the body sent, and it is not checked against the range: "bytes
    // 8-15/16" spans eight bytes, yet the one-byte body passes.
    EXPECT_EQ(r.reply.contentLength, 1);
    // Names are stored in lower case, while the value keeps its own case and inner spaces, as the
    // "BYTES" row shows.
    EXPECT_EQ(r.reply.headers.at("content-range"), c.range);
  }
  const Read plain = ReadReply("HTTP/1.0 404 Not Found\r\nX-A: 1\r\n\r\n<missing/>");
  EXPECT_EQ(plain.reply.status, 404);
  EXPECT_EQ(plain.reply.rangeStart, -1);
  // The header length runs from the first byte of the status line through the blank line, so it is
  // also the offset at which the body starts.
  EXPECT_EQ(plain.reply.headerLength, int64_t(std::strlen("HTTP/1.0 404 Not Found\r\nX-A: 1\r\n\r\n")));
  EXPECT_EQ(plain.reply.framing, NHTTPReply::Framing::UntilClose);
  EXPECT_EQ(plain.body, "<missing/>");
}

// Interim replies come before the final one and are passed over: the
// status, headers and body are the final reply's, in blocks of any size.
TEST(HTTPReplyTest, InterimRepliesArePassedOver) {
  const std::string interim =
      "HTTP/1.1 100 Continue\r\n\r\n"
      "HTTP/1.1 102 Processing\r\nX-Interim: yes\r\n\r\n"
      "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n";
  const std::string final = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";
  for (const size_t block : {size_t(0), size_t(1), size_t(7)}) {
    SCOPED_TRACE(block);
    // The connection stays open, so Complete can come only from the final reply's Content-Length.
    const Read r = ReadReply(interim + final + "hi", block, false);
    EXPECT_EQ(r.result, NHTTPReply::Result::Complete);
    EXPECT_EQ(r.reply.status, 200);
    EXPECT_EQ(r.body, "hi");
    // The interim replies count towards the header length. It thus remains the offset of the body
    // in the bytes received, although their headers are dropped.
    EXPECT_EQ(r.reply.headerLength, int64_t(interim.size() + final.size()));
    EXPECT_EQ(r.reply.headers.count("x-interim"), 0u);
    EXPECT_EQ(r.reply.headers.count("link"), 0u);
    EXPECT_EQ(r.reply.contentLength, 2);
  }
  // A reply that ends after an interim one never had its final reply.
  EXPECT_EQ(ReadReply("HTTP/1.1 100 Continue\r\n\r\n").result, NHTTPReply::Result::Damaged);
  // Switching protocols was never asked for.
  EXPECT_EQ(ReadReply("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n" + final + "hi").result,
            NHTTPReply::Result::Damaged);
  // Endless interim replies are capped like a header block.
  std::string endless;
  while (endless.size() <= size_t(NHTTPMgr::kMaxHeaderBytes)) endless += "HTTP/1.1 100 Continue\r\n\r\n";
  // A good final reply follows and no close is sent, so only the cap can cause the refusal.
  EXPECT_EQ(ReadReply(endless + final + "hi", 1000, false).result, NHTTPReply::Result::Damaged);
}

TEST(HTTPReplyTest, HeaderBlocksAndTrailersAreCapped) {
  // 112 bytes a line: 10 for the name, colon and space, 100 of filler and 2 for the line end.
  const std::string filler = "X-Filler: " + std::string(100, 'f') + "\r\n";
  std::string head = kOK;
  while (head.size() <= size_t(NHTTPMgr::kMaxHeaderBytes)) head += filler;
  // The blank line makes this a well-formed header block that is merely too long. The connection
  // is left open so that the refusal can't be blamed on a close.
  EXPECT_EQ(ReadReply(head + "\r\n", 1000, false).result, NHTTPReply::Result::Damaged);

  // The body has already ended with its last chunk here, but the trailers still have to be read.
  // Filling up to twice the cap puts them past it whatever the header block took; with no cap the
  // answer would stay NeedMore.
  std::string trailers = kOK + "Transfer-Encoding: chunked\r\n\r\n0\r\n";
  while (trailers.size() <= size_t(2 * NHTTPMgr::kMaxHeaderBytes)) trailers += filler;
  EXPECT_EQ(ReadReply(trailers, 1000, false).result, NHTTPReply::Result::Damaged);
}

// StripResult takes the text in result as all there will ever be, parses it and puts the body in
// its place, with the status and headers moved to their own fields.
TEST(HTTPStripResultTest, ReplacesAWholeReplyByItsBody) {
  NHTTPMsg msg;
  msg.result = kOK + "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
  msg.hasResult = true;
  ASSERT_TRUE(NHTTPMgr::StripResult(msg));
  EXPECT_EQ(msg.result, "hello");
  EXPECT_EQ(msg.httpStatus, 200);
  EXPECT_EQ(msg.headers.at("content-type"), "text/plain");
  // The status line, then 26 bytes for the Content-Type line, 19 for the Content-Length line and 2
  // for the blank line.
  EXPECT_EQ(msg.headerLength, int64_t(kOK.size() + 26 + 19 + 2));

  // The same message is filled again, as the first call replaced its text. Three of five announced
  // bytes make the reply damaged, and the call reports false.
  msg.result = kOK + "Content-Length: 5\r\n\r\nhel";
  msg.hasResult = true;
  EXPECT_FALSE(NHTTPMgr::StripResult(msg));
}

// A code has exactly three digits, and the reason after it may be missing. Zero means that no code
// could be read.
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

}  // namespace
