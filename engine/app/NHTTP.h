#pragma once
// Small HTTP/1.1 requests on worker threads. A caller fills an NHTTPMsg, hands
// it to NHTTPMgr::LaunchHTTPThread and forgets it: a tagged "HTTP Thread"
// resolves the host, connects, sends the request, gathers the whole reply,
// extracts the body and reports through the message's callbacks, then frees
// its copy. Every request is plain HTTP on its own connection.
//
// The callbacks run on the worker thread. Anything they share with the frame
// loop they hand over with QueueForMainThread; the frame drains that queue
// with DispatchMainThreadQueue.
//
// A download request writes the body to a part file instead and reports the
// checksum check through onProgress (kinds 3 to 6) before onComplete.
//
// Replies come from the network and are untrusted: the reply is capped in
// size, the header block in length, every size in it is checked against the
// bytes actually received, and a silent peer ends the request after
// idleTimeout.

#include <SDL2/SDL_mutex.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/NString.h"
#include "engine/core/NUtilMap.h"
#include "engine/deffile/NINIFileParser.h"  // byte order of NString keys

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
  // A reply (header included) growing past this fails the request; a
  // download is held whole before it is written, so this caps it too.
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
  // The reply's header block may not grow past this.
  static constexpr int kMaxHeaderBytes = 64 * 1024;
  static constexpr int kReceiveBlock = 1024;

  // Copies msg, makes the request mutex, stores it in both records and
  // starts a worker on the copy. Returns the mutex, or null when nothing was
  // started (no mutex, no thread, or credentials without encryption); then
  // no callback runs.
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
  // Replaces result (the whole reply) by its body. False when the reply's
  // framing is damaged (bad Content-Length, bad chunk sizes).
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
