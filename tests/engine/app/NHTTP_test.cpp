// Requests as text, form encoding and the queue that hands replies to the
// main thread.
#include "engine/app/NHTTP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ---- Request text ----

TEST(HTTPRequestTextTest, GetAndPostMatchTheirGoldenTexts) {
  // Port and resume offset keep their defaults, which yields a Host header without a port and a
  // range from byte 0. A GET gets no Content-Type or Content-Length.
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
  // The string still holds the GET request, so this also proves that the text is replaced and not
  // appended to.
  NHTTPMgr::AllocSendStringFromMessage(post, text);
  // A message that names no content type is sent as text/plain. The line end after the body is not
  // counted: Content-Length is 5 for "hello" although seven bytes follow the blank line.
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
  // The explicit length keeps the zero byte inside the body. Taken as a C string it would end
  // after "a" and be announced as one byte instead of three.
  post.body = std::string("a\0b", 3);
  NHTTPMgr::AllocSendStringFromMessage(post, text);
  EXPECT_NE(text.find("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\n"),
            std::string::npos);
  // The last five bytes are the three of the body and the closing line end.
  EXPECT_EQ(text.substr(text.size() - 5), std::string("a\0b\r\n", 5));
}

// The Host header names the port unless it is the default one, so a server
// that tells its sites apart by it finds the right one.
TEST(HTTPRequestTextTest, TheHostHeaderNamesAPortOtherThan80) {
  struct Case {
    int port;
    const char* host;
  };
  // Only 80 is left out. 443 is written like any other port, since the port alone decides.
  const Case kCases[] = {{80, "Host: service.test\r\n"},
                         {8080, "Host: service.test:8080\r\n"},
                         {443, "Host: service.test:443\r\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.port);
    NHTTPMsg msg;
    msg.host = "service.test";
    msg.port = c.port;
    msg.path = "/";
    std::string text;
    NHTTPMgr::AllocSendStringFromMessage(msg, text);
    // Cutting at the next header leaves just the request line and Host. The method is not set, so
    // the row also shows that GET is the default.
    EXPECT_EQ(text.substr(0, text.find("Accept-Encoding")), std::string("GET / HTTP/1.1\r\n") + c.host);
  }
}

TEST(HTTPRequestTextTest, LongFieldsAreSentWhole) {
  NHTTPMsg msg;
  msg.method = NHTTPMsg::kMethodPOST;
  // Longer than common fixed buffers, so that a field cut to some maximum size would show.
  const std::string host(300, 'h'), path = "/" + std::string(2000, 'p'), referer(700, 'r');
  msg.host = host.c_str();
  msg.path = path.c_str();
  msg.referer = referer.c_str();
  msg.body = "x";
  std::string text;
  NHTTPMgr::AllocSendStringFromMessage(msg, text);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n", 0), 0u);
  EXPECT_NE(text.find("Referer: " + referer + "\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "\r\n\r\nx\r\n");
}

// ---- Form encoding ----

std::string EncodeText(const std::string& in) {
  // Encode allocates the output and the caller frees it with delete[]. The length leaves out the
  // closing zero, which has to be there even for empty input, as the check below reads it.
  char* out = nullptr;
  int length = 0;
  NURLEncoder::Encode(in.data(), int(in.size()), out, length);
  std::string text(out, size_t(length));
  EXPECT_EQ(out[length], '\0');
  delete[] out;
  return text;
}

// The counterpart of EncodeText, under the same ownership rule: the array belongs to the caller
// and ends in a zero beyond its length.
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
  // Each row is read in both directions, so whatever Encode writes must decode to the same plain
  // text.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(EncodeText(c.plain), c.encoded);
    EXPECT_EQ(DecodeText(c.encoded), c.plain);
  }

  // Exactly 35 byte values are encoded: 0x20-0x2F, 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E, CR and LF.
  int encoded = 0;
  // The ranges add up as 16 + 7 + 6 + 4 + 2 = 35. Byte 0 is tried as well and passes unchanged,
  // which works because lengths are handed over rather than found by a terminator.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, char(b));
    const std::string out = EncodeText(one);
    if (out != one) {
      ++encoded;
      // Room for the percent sign, two hex digits and the closing zero, as in "%0D" for 13.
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
  // A false start is copied and reading goes on behind it, so the good sequence that follows is
  // still decoded.
  EXPECT_EQ(DecodeText("%zz%41"), "%zzA");
  EXPECT_EQ(DecodeText("%7e"), "%7e");  // Encode writes upper case only
}

TEST(URLEncoderTest, FormDataJoinsPairsInKeyOrder) {
  NUtilMap<NString, NString> fields;
  // The value comes first and the key second: this call produces "action=handshake".
  fields.insert(NString("handshake"), NString("action"));
  fields.insert(NString("a b&c"), NString("context"));
  NString out;
  NURLEncoder::AllocURLEncodedPOSTData(fields, out);
  EXPECT_STREQ(out.text, "action=handshake&context=a%20b%26c");

  NUtilMap<NString, NString> none;
  // Old text makes sure that an empty map clears the output instead of leaving it alone.
  out = "stale";
  NURLEncoder::AllocURLEncodedPOSTData(none, out);
  EXPECT_EQ(out.length, 0);
}

// The queue is shared by the whole program and the tasks hold references to a local string, so all
// of them must have run or been dropped before the test returns.
TEST(HTTPMainThreadQueueTest, RunsQueuedTasksInOrderOnTheDrainingThread) {
  std::string order;
  NHTTPMgr::QueueForMainThread([&] { order += 'a'; });
  NHTTPMgr::QueueForMainThread([&] {
    order += 'b';
    // Queued while draining: runs at the next drain, not this one.
    NHTTPMgr::QueueForMainThread([&] { order += 'c'; });
  });
  // The result is the number of tasks run. Three have been queued by the end of this call, but the
  // third was added by the second and has to wait. A task that queues itself again therefore can't
  // keep a drain going forever.
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(), 2);
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(), 1);
  EXPECT_EQ(order, "abc");
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(1), 0);

  NHTTPMgr::QueueForMainThread([&] { order += 'd'; });
  // Clearing drops the task without running it, so 'd' never reaches the string.
  NHTTPMgr::ClearMainThreadQueue();
  EXPECT_EQ(NHTTPMgr::DispatchMainThreadQueue(), 0);
  EXPECT_EQ(order, "abc");
}

}  // namespace
