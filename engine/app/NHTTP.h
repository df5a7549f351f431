#pragma once
// Small HTTP/1.1 requests on worker threads. A caller fills an NHTTPMsg, hands
// it to NHTTPMgr::LaunchHTTPThread and forgets it: a tagged "HTTP Thread"
// resolves the host, connects, sends the request, reads the reply until its
// framing says it is whole, and reports through the message's callbacks, then frees
// its copy. Every request is plain HTTP on its own connection.
//
// The callbacks run on the worker thread. Anything they share with the frame
// loop they hand over with QueueForMainThread; the frame drains that queue
// with DispatchMainThreadQueue.
//
// A download request appends the body to a part file block by block as it
// arrives and reports the checksum check through onProgress (kinds 3 to 6)
// before onComplete.
//
// Replies come from the network and are untrusted: a text reply is capped in
// size, the header block in length, and a silent peer ends the request after
// idleTimeout. A reply counts only when its framing is whole: a body cut short
// of its Content-Length or of its last chunk is a failure, never a shorter
// success. A transfer coding overrides a Content-Length, and lengths that
// disagree damage the reply.

#include <SDL2/SDL_mutex.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/deffile/NINIFileParser.h"  // byte order of NString keys

// What is known of one reply so far. NHTTPMgr::ParseReply fills it from the
// bytes as they arrive and depends on nothing else, so the worker and the fuzz
// target run the same reading of a reply.
struct NHTTPReply {
  enum class Result { NeedMore, Complete, Damaged };
  // How the end of the body is known: its announced length, its last chunk,
  // or the peer closing the connection.
  enum class Framing { Unknown, Length, Chunked, UntilClose };

  Result result = Result::NeedMore;
  // Set once the final reply's header block is whole (headerLength > 0); it
  // counts the interim replies before it too.
  int status = 0;
  int64_t headerLength = 0;
  // Bytes of the interim replies (1xx, such as 100 Continue) passed over
  // before the final one.
  int64_t interimBytes = 0;
  // Lower-case name to value; plain byte strings, never taken for markup.
  std::map<std::string, std::string> headers;
  Framing framing = Framing::Unknown;
  // -1 when the reply announced none.
  int64_t contentLength = -1;
  // The first byte of the Content-Range the reply covers; -1 without a
  // well-formed one.
  int64_t rangeStart = -1;
  // The complete length of the resource the Content-Range names ("bytes
  // a-b/N", or "bytes */N" beside a 416 for a range past the end); -1
  // without one.
  int64_t rangeTotal = -1;
  // Every byte fed so far, header included.
  int64_t received = 0;
  // Body bytes handed out so far.
  int64_t bodyBytes = 0;
  // Why the reply is damaged, for the log.
  std::string error;

  // Where the reader stands between blocks.
  enum class Stage { Header, LengthBody, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose, Done };
  Stage stage = Stage::Header;
  // Bytes of a header block or of a chunk line not yet whole.
  std::string pending;
  // Body bytes still to come of the announced length or of the current
  // chunk; past the last chunk, the trailer bytes read so far.
  uint64_t chunkLeft = 0;
};

class NHTTPMsg {
 public:
  // data is always NUL-terminated and comes with its length; null (length 0)
  // when the reply had no body.
  using CompleteFunction = void (*)(const char* data, int length, int expectedTotal, void* completionData);
  using TimeoutFunction = void (*)(void* timeoutData);
  using ProgressFunction = void (*)(int received, int total, void* progressData, int kind);
  using FailureFunction = void (*)(void* failureData);
  using RenameFunction = void (*)(NString& finalPath, NString& partPath);

  static constexpr int kMethodGET = 1;
  static constexpr int kMethodPOST = 2;
  static constexpr int kDefaultMaxReplyBytes = 8 << 20;

  // 1 while the caller fills it; the worker's copy becomes 2 when finished.
  int status = 1;
  // Made by LaunchHTTPThread and shared by the caller's record and the
  // worker's copy; the worker holds it for the whole transfer and it is
  // destroyed with its last holder.
  std::shared_ptr<SDL_mutex> mutex;
  int method = kMethodGET;
  NString host;
  int port = 80;
  NString path;
  NString referer;
  // Empty sends "text/plain".
  NString contentType;

  // The reply; after extraction the body only. hasResult is false when there
  // is none.
  std::string result;
  bool hasResult = false;
  int64_t headerLength = 0;
  int receivedTotal = 0;
  int headerBytes = 0;
  int expectedTotal = -1;
  // The status code of the reply's status line; 0 when there was none.
  int httpStatus = 0;
  // Reply headers of this request only: lower-case name to value. Plain
  // byte strings: the peer's bytes are never taken for text markup.
  std::map<std::string, std::string> headers;

  // POST body bytes.
  std::string body;

  void* completionData = nullptr;
  void* timeoutData = nullptr;
  // Seconds without any data before the request gives up; 0 for none.
  float idleTimeout = 0;
  void* progressData = nullptr;
  // Progress is reported each time this many more bytes arrived; 0 for none.
  int progressStep = 0;
  void* failureData = nullptr;
  // Download mode when not empty: the body goes to "<downloadPath>.part",
  // which is moved onto downloadPath once the transfer succeeded.
  NString downloadPath;
  // 8 lower-case hexadecimal digits of the file's XOR checksum; any other
  // length skips the check.
  NString expectedChecksum;
  // Keep an existing part file and append to it (with resumeOffset set to
  // its size, so the server sends the rest).
  bool resume = false;
  // First byte asked for (the Range header).
  int resumeOffset = 0;
  // A text reply (header included) growing past this fails the request.
  // Downloads go to the part file as they arrive and have no cap.
  int maxReplyBytes = kDefaultMaxReplyBytes;

  CompleteFunction onComplete = nullptr;
  TimeoutFunction onTimeout = nullptr;
  ProgressFunction onProgress = nullptr;
  FailureFunction onFailure = nullptr;
  // Replaces the move of the part file onto downloadPath.
  RenameFunction onRename = nullptr;

  // Basic authentication. Refused by LaunchHTTPThread: there is no encrypted
  // transport, and the credentials would travel in clear.
  NString authUser;
  NString authPassword;

  // A new record with every field copied; the texts and the body are owned
  // copies.
  std::unique_ptr<NHTTPMsg> DeepCopy() const { return std::make_unique<NHTTPMsg>(*this); }
};

class NHTTPMgr {
 public:
  // The reply's header block, and a chunk's size line or trailers, may not
  // grow past this.
  static constexpr int kMaxHeaderBytes = 64 * 1024;
  static constexpr int kReceiveBlock = 1024;

  // Copies msg, makes the request mutex, stores it in both records and
  // starts a worker on the copy. Returns the mutex, or null when nothing was
  // started (no mutex, no thread, credentials without encryption, or a path,
  // host, referer or content type holding a control byte, or a space in the
  // path or host, which would change the request's lines); then no callback
  // runs.
  static std::shared_ptr<SDL_mutex> LaunchHTTPThread(NHTTPMsg& msg);
  static bool ThreadsAreActive();
  static int GetThreadCount();
  // Waits until no worker runs or timeoutMs passed; true when none runs.
  static bool WaitForThreads(int timeoutMs);
  // Asks every running worker to give up: each ends within a moment and
  // reports failure. Used at shut-down so no worker outlives the wait.
  static void CancelAll();

  // The worker body; takes ownership of the record. Returns 0.
  static int RequestHTTPResponse(void* msg);
  // The request text, sized exactly.
  static void AllocSendStringFromMessage(const NHTTPMsg& msg, std::string& text);
  // Reads the next bytes of a reply into reply and appends the body bytes
  // they carry to body (chunk framing removed). closed says the peer closed
  // the connection after these bytes. Returns NeedMore until the reply is
  // whole; Complete once its framing says the body ended (later bytes are
  // ignored); Damaged, for good, when the framing is broken or cut short
  // (reply.error says how). Pure: no I/O, no shared state.
  static NHTTPReply::Result ParseReply(NHTTPReply& reply, const char* data, size_t size, bool closed,
                                       std::string& body);
  // Replaces result (a whole reply, the connection closed after it) by its
  // body and fills the header fields of msg, through ParseReply. False when
  // the reply is damaged or cut short.
  static bool StripResult(NHTTPMsg& msg);
  // Header-line callback of the INI reader: stores value under the
  // lower-cased name in the std::map<std::string, std::string> at headers.
  static void ParseHTTPHeader(const char* section, const char* name, const char* value, void* headers);
  // The status code of a reply starting "HTTP/x.y NNN"; 0 otherwise.
  static int ParseStatusCode(const char* reply, size_t length);

  // Hands work from a worker to the main thread.
  static void QueueForMainThread(std::function<void()> task);
  // Runs the queued tasks on the calling (main) thread. With waitMs > 0 and
  // nothing queued, waits up to that long for a task first. Returns the
  // number run.
  static int DispatchMainThreadQueue(int waitMs = 0);
  // Drops queued tasks unrun (shut-down).
  static void ClearMainThreadQueue();
};

class NURLEncoder {
 public:
  // Percent-encodes the form-unsafe bytes; out is a new NUL-terminated
  // buffer the caller frees with delete[].
  static void Encode(const char* src, int srcLength, char*& out, int& outLength);
  // The inverse of Encode; a "%" not followed by two upper-case hexadecimal
  // digits is copied as it is.
  static void Decode(const char* src, int srcLength, char*& out, int& outLength);
  // key=value pairs, encoded, joined by "&", in the map's key order.
  static void AllocURLEncodedPOSTData(const NUtilMap<NString, NString>& fields, NString& out);
};
