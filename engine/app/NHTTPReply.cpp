#include "engine/app/NHTTP.h"

#include <strings.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/NLogger.h"

// The reply reader: status line, headers, framing and body, one block at a
// time and without any I/O, so the worker and the fuzzer run the same code.

namespace {

// Digits only, nothing else: a Content-Length of "12abc" or " 5, 5" is damage.
bool ParseUnsigned(const char* text, int64_t& value) {
  if (!text || *text < '0' || *text > '9') return false;
  int64_t v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (*text - '0');
  }
  if (*text) return false;
  value = v;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool TakeDigits(std::string_view& s, int64_t& value) {
  size_t n = 0;
  int64_t v = 0;
  for (; n < s.size() && s[n] >= '0' && s[n] <= '9'; ++n) {
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (s[n] - '0');
  }
  if (n == 0) return false;
  s.remove_prefix(n);
  value = v;
  return true;
}

// "bytes first-last/complete" (complete may be '*'), or "bytes */complete"
// as a reply to a range past the end gives it: the first byte and the
// complete length, each -1 when the text does not give it.
void ReadContentRange(const std::string& text, int64_t& start, int64_t& total) {
  start = total = -1;
  std::string_view s = Trimmed(text);
  if (s.size() < 6 || strncasecmp(s.data(), "bytes", 5) != 0 || !IsBlank(s[5])) return;
  s = Trimmed(s.substr(6));
  int64_t first = 0, last = 0, complete = -1;
  if (s.size() > 2 && s[0] == '*' && s[1] == '/') {
    s.remove_prefix(2);
    if (TakeDigits(s, complete) && s.empty()) total = complete;
    return;
  }
  if (!TakeDigits(s, first) || s.empty() || s.front() != '-') return;
  s.remove_prefix(1);
  if (!TakeDigits(s, last) || s.empty() || s.front() != '/' || last < first) return;
  s.remove_prefix(1);
  if (s == "*") {
    start = first;
    return;
  }
  if (!TakeDigits(s, complete) || !s.empty() || last >= complete) return;
  start = first;
  total = complete;
}

NHTTPReply::Result Damage(NHTTPReply& reply, const char* format, ...) __attribute__((format(printf, 2, 3)));
NHTTPReply::Result Damage(NHTTPReply& reply, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  reply.error = text;
  reply.result = NHTTPReply::Result::Damaged;
  std::string().swap(reply.pending);
  return reply.result;
}

// The header lines that frame the body, every one of them: the map keeps
// only the last line of a name, and a second Content-Length or a second
// Transfer-Encoding line must not hide behind it.
struct FramingLines {
  std::map<std::string, std::string>* headers;
  std::vector<std::string> lengths;
  std::string codings;  // every Transfer-Encoding line, joined by commas
};

void TakeHeaderLine(const char* section, const char* name, const char* value, void* user) {
  FramingLines& lines = *static_cast<FramingLines*>(user);
  NHTTPMgr::ParseHTTPHeader(section, name, value, lines.headers);
  if (!name) return;
  if (strcasecmp(name, "content-length") == 0) {
    lines.lengths.emplace_back(value ? value : "");
  } else if (strcasecmp(name, "transfer-encoding") == 0) {
    if (!lines.codings.empty()) lines.codings += ',';
    lines.codings += value ? value : "";
  }
}

// Reads the header block held in reply.pending (without its blank line) and
// works out how the body is framed, by the HTTP/1.1 rules: a transfer coding
// overrides any Content-Length, and lengths that disagree are refused, as
// each could end the body somewhere else.
bool TakeHeaderBlock(NHTTPReply& reply) {
  using Stage = NHTTPReply::Stage;
  using Framing = NHTTPReply::Framing;
  const std::string& block = reply.pending;
  reply.status = NHTTPMgr::ParseStatusCode(block.data(), block.size());
  FramingLines lines{&reply.headers, {}, {}};
  NINIFileParser parser;
  parser.ParseINIFileText(block.data(), int(block.size()), &TakeHeaderLine, &lines);

  for (const std::string& length : lines.lengths) {
    int64_t value = -1;
    if (!ParseUnsigned(length.c_str(), value)) {
      Damage(reply, "bad Content-Length \"%.64s\"", length.c_str());
      return false;
    }
    if (reply.contentLength >= 0 && value != reply.contentLength) {
      Damage(reply, "Content-Length %lld and %lld disagree", (long long)reply.contentLength, (long long)value);
      return false;
    }
    reply.contentLength = value;
  }
  // Identity changes nothing; chunked must be the only other coding.
  bool chunked = false;
  for (std::string_view rest = lines.codings; !rest.empty();) {
    const size_t comma = rest.find(',');
    const std::string_view coding = Trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (coding.empty() || (coding.size() == 8 && strncasecmp(coding.data(), "identity", 8) == 0)) continue;
    if (coding.size() == 7 && strncasecmp(coding.data(), "chunked", 7) == 0 && !chunked) {
      chunked = true;
      continue;
    }
    Damage(reply, "unsupported transfer coding \"%.64s\"", lines.codings.c_str());
    return false;
  }
  // The length of a chunked body is its chunks'; an announced one is no
  // measure of it, not even of progress.
  if (chunked) reply.contentLength = -1;
  const auto range = reply.headers.find("content-range");
  if (range != reply.headers.end()) ReadContentRange(range->second, reply.rangeStart, reply.rangeTotal);

  // Without a length or chunks the close ends the body.
  if (reply.status == 204 || reply.status == 304) {
    reply.framing = Framing::Length;
    reply.stage = Stage::Done;
  } else if (chunked) {
    reply.framing = Framing::Chunked;
    reply.stage = Stage::ChunkSize;
  } else if (reply.contentLength >= 0) {
    reply.framing = Framing::Length;
    reply.chunkLeft = uint64_t(reply.contentLength);
    reply.stage = reply.contentLength > 0 ? Stage::LengthBody : Stage::Done;
  } else {
    reply.framing = Framing::UntilClose;
    reply.stage = Stage::UntilClose;
  }
  return true;
}

// Moves bytes up to and including the next LF into reply.pending. True when
// a whole line is held; false when more bytes are needed or the line grew
// too long (which damages the reply).
bool TakeLine(NHTTPReply& reply, const char*& p, const char* end, const char* what) {
  const void* lf = std::memchr(p, '\n', size_t(end - p));
  const size_t take = lf ? size_t(static_cast<const char*>(lf) - p) + 1 : size_t(end - p);
  if (reply.pending.size() + take > size_t(NHTTPMgr::kMaxHeaderBytes)) {
    Damage(reply, "%s longer than %d bytes", what, NHTTPMgr::kMaxHeaderBytes);
    return false;
  }
  reply.pending.append(p, take);
  p += take;
  return lf != nullptr;
}

// The chunk size line in reply.pending: hexadecimal digits, optional blanks
// and extensions, CR LF.
bool TakeChunkSize(NHTTPReply& reply) {
  const std::string& line = reply.pending;
  const long long at = (long long)reply.bodyBytes;
  if (line.size() < 2 || line[line.size() - 2] != '\r') {
    Damage(reply, "chunk size line after body byte %lld does not end in CR LF", at);
    return false;
  }
  const size_t stop = line.size() - 2;
  size_t i = 0;
  uint64_t size = 0;
  for (; i < stop && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
    if (size >= (uint64_t(1) << 56)) {
      Damage(reply, "chunk size after body byte %lld is too large", at);
      return false;
    }
    const char c = line[i];
    size = size * 16 + uint64_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  const size_t digits = i;
  while (i < stop && IsBlank(line[i])) ++i;
  if (digits == 0 || (i < stop && line[i] != ';')) {
    Damage(reply, "bad chunk size line \"%.32s\" after body byte %lld", line.substr(0, stop).c_str(), at);
    return false;
  }
  reply.pending.clear();
  reply.chunkLeft = size;
  reply.stage = size == 0 ? NHTTPReply::Stage::Trailers : NHTTPReply::Stage::ChunkData;
  return true;
}

// Takes up to reply.chunkLeft body bytes.
void TakeBody(NHTTPReply& reply, const char*& p, const char* end, std::string& body) {
  const size_t take = size_t(std::min<uint64_t>(reply.chunkLeft, uint64_t(end - p)));
  body.append(p, take);
  p += take;
  reply.chunkLeft -= take;
  reply.bodyBytes += int64_t(take);
}

}  // namespace

NHTTPReply::Result NHTTPMgr::ParseReply(NHTTPReply& reply, const char* data, size_t size, bool closed,
                                        std::string& body) {
  using Result = NHTTPReply::Result;
  using Stage = NHTTPReply::Stage;
  if (reply.result != Result::NeedMore) return reply.result;
  if (!data || size == 0) {
    data = "";
    size = 0;
  }
  reply.received += int64_t(size);
  const char* p = data;
  const char* const end = data + size;
  const size_t maxHeader = size_t(kMaxHeaderBytes);
  while (reply.stage != Stage::Done && p < end) {
    switch (reply.stage) {
      case Stage::Header: {
        const size_t held = reply.pending.size();
        const size_t take = std::min(maxHeader + 1 - held, size_t(end - p));
        reply.pending.append(p, take);
        const size_t at = reply.pending.find("\r\n\r\n", held >= 3 ? held - 3 : 0);
        if (at == std::string::npos || at + 4 > maxHeader) {
          if (at != std::string::npos || reply.pending.size() > maxHeader)
            return Damage(reply, "header block longer than %d bytes", kMaxHeaderBytes);
          p += take;
          break;
        }
        p += at + 4 - held;
        // An interim reply (100 Continue, 102, 103) comes before the final
        // one and says nothing of it; 101 would end HTTP on this connection,
        // which no request here asks for.
        const int status = NHTTPMgr::ParseStatusCode(reply.pending.data(), at);
        if (status == 101) return Damage(reply, "status 101 switches protocols, which was not asked for");
        if (status >= 100 && status <= 199) {
          reply.interimBytes += int64_t(at + 4);
          if (reply.interimBytes > int64_t(maxHeader))
            return Damage(reply, "interim replies longer than %d bytes", kMaxHeaderBytes);
          reply.pending.clear();
          break;
        }
        reply.headerLength = reply.interimBytes + int64_t(at + 4);
        reply.pending.resize(at);
        if (!TakeHeaderBlock(reply)) return reply.result;
        reply.pending.clear();
        break;
      }
      case Stage::LengthBody:
      case Stage::ChunkData:
        TakeBody(reply, p, end, body);
        if (reply.chunkLeft == 0) reply.stage = reply.stage == Stage::LengthBody ? Stage::Done : Stage::ChunkEnd;
        break;
      case Stage::ChunkSize:
        if (TakeLine(reply, p, end, "chunk size line")) {
          if (!TakeChunkSize(reply)) return reply.result;
        } else if (reply.result == Result::Damaged) {
          return reply.result;
        }
        break;
      case Stage::ChunkEnd:
        while (reply.pending.size() < 2 && p < end) reply.pending.push_back(*p++);
        if (reply.pending.size() < 2) break;
        if (reply.pending != "\r\n")
          return Damage(reply, "chunk ending at body byte %lld is not followed by CR LF", (long long)reply.bodyBytes);
        reply.pending.clear();
        reply.stage = Stage::ChunkSize;
        break;
      case Stage::Trailers: {
        // Trailer lines up to a blank one; chunkLeft counts their bytes.
        const char* start = p;
        const bool whole = TakeLine(reply, p, end, "trailer line");
        if (reply.result == Result::Damaged) return reply.result;
        reply.chunkLeft += uint64_t(p - start);
        if (reply.chunkLeft > maxHeader) return Damage(reply, "trailers longer than %d bytes", kMaxHeaderBytes);
        if (!whole) break;
        const bool blank = reply.pending == "\r\n" || reply.pending == "\n";
        reply.pending.clear();
        if (blank) reply.stage = Stage::Done;
        break;
      }
      case Stage::UntilClose:
        body.append(p, size_t(end - p));
        reply.bodyBytes += int64_t(end - p);
        p = end;
        break;
      case Stage::Done:
        break;
    }
  }
  if (reply.stage == Stage::Done) {
    reply.result = Result::Complete;
    std::string().swap(reply.pending);
    return reply.result;
  }
  if (!closed) return reply.result;
  switch (reply.stage) {
    case Stage::UntilClose:
    case Stage::Trailers:  // the last chunk came: the body is whole
      reply.stage = Stage::Done;
      reply.result = Result::Complete;
      std::string().swap(reply.pending);
      return reply.result;
    case Stage::Header:
      return Damage(reply, "the connection closed before a whole header block (%lld bytes)",
                    (long long)reply.received);
    case Stage::LengthBody:
      return Damage(reply, "the connection closed after %lld of %lld body bytes", (long long)reply.bodyBytes,
                    (long long)reply.contentLength);
    default:
      return Damage(reply, "the connection closed after %lld body bytes, before the last chunk",
                    (long long)reply.bodyBytes);
  }
}
