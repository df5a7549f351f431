#include "engine/app/NHTTP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/core/NCore.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NThreadTagger.h"

namespace {

// Totals are reported as int; a peer's huge announced length saturates
// instead of overflowing.
int SaturatedTotal(long long offset, long long length) {
  const long long total = offset + (length < INT_MAX ? length : INT_MAX);
  return int(total < INT_MAX ? (total > INT_MIN ? total : INT_MIN) : INT_MAX);
}

using Clock = std::chrono::steady_clock;

// The manager's lock and its two signals; made once and kept for the whole
// process, so a worker ending during shut-down can still take it.
SDL_mutex* gManagerMutex = nullptr;
SDL_cond* gThreadsChanged = nullptr;
SDL_cond* gQueueChanged = nullptr;
int gRunningCount = 0;
std::deque<std::function<void()>> gMainThreadQueue;
std::atomic<uint32_t> gCancelGeneration{0};

void EnsureManager() {
  static std::once_flag once;
  std::call_once(once, [] {
    gManagerMutex = SDL_CreateMutex();
    gThreadsChanged = SDL_CreateCond();
    gQueueChanged = SDL_CreateCond();
  });
}

struct ManagerLock {
  ManagerLock() {
    EnsureManager();
    SDL_LockMutex(gManagerMutex);
  }
  ~ManagerLock() { SDL_UnlockMutex(gManagerMutex); }
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;
};

// The worker's copy together with what it needs besides the record.
struct Job {
  std::unique_ptr<NHTTPMsg> msg;
  uint32_t generation = 0;
};

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits for the socket in short slices, so a time-out or a cancel is noticed
// even while the peer says nothing.
Wait WaitForSocket(int fd, short events, Clock::time_point lastActivity, float idleTimeout,
                   uint32_t generation) {
  for (;;) {
    if (gCancelGeneration.load() != generation) return Wait::Cancelled;
    int slice = 50;
    if (idleTimeout > 0) {
      const auto limit = lastActivity + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(idleTimeout));
      const auto now = Clock::now();
      if (now >= limit) return Wait::TimedOut;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now).count() + 1;
      if (left < slice) slice = int(left);
    }
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, slice);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (n > 0) return Wait::Ready;  // errors and hang-ups show in the next call
  }
}

bool EqualsNoCase(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

const std::string* FindHeader(const NHTTPMsg& msg, const char* lowerName) {
  const auto found = msg.headers.find(lowerName);
  return found == msg.headers.end() ? nullptr : &found->second;
}

enum class Outcome { Complete, Failed, TimedOut };

int ConnectTo(const NHTTPMsg& msg, uint32_t generation, Outcome& outcome) {
  outcome = Outcome::Failed;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(msg.port);
  if (msg.port <= 0 || msg.port > 65535 || getaddrinfo(msg.host.text, service.c_str(), &hints, &found) != 0 ||
      !found) {
    NLog("NHTTPMgr: cannot resolve \"%s\" port %d", msg.host.text, msg.port);
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) {
    freeaddrinfo(found);
    NLog("NHTTPMgr: no socket for \"%s\": %s", msg.host.text, strerror(errno));
    return -1;
  }
  int rc = connect(fd, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  if (rc != 0 && errno == EINPROGRESS) {
    const Wait w = WaitForSocket(fd, POLLOUT, Clock::now(), msg.idleTimeout, generation);
    int error = 0;
    socklen_t size = sizeof(error);
    if (w == Wait::Ready && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
      rc = 0;
    } else {
      if (w == Wait::TimedOut) outcome = Outcome::TimedOut;
      errno = error;
    }
  }
  if (rc != 0) {
    if (outcome != Outcome::TimedOut)
      NLog("NHTTPMgr: cannot connect to \"%s\" port %d: %s", msg.host.text, msg.port, strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

bool ParseDecimal(const char* text, long long& value) {
  if (!text || !*text) return false;
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (v > (LLONG_MAX - 9) / 10) return false;
    v = v * 10 + (*p - '0');
  }
  if (*p) return false;
  value = negative ? -v : v;
  return true;
}

// Sends, reads and gathers the reply into msg.result. The socket is closed
// before returning.
Outcome Transfer(NHTTPMsg& msg, uint32_t generation) {
  Outcome outcome;
  const int fd = ConnectTo(msg, generation, outcome);
  if (fd < 0) return outcome;

  std::string request;
  NHTTPMgr::AllocSendStringFromMessage(msg, request);
  Clock::time_point lastActivity = Clock::now();
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      lastActivity = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const Wait w = WaitForSocket(fd, POLLOUT, lastActivity, msg.idleTimeout, generation);
      if (w == Wait::Ready) continue;
      close(fd);
      return w == Wait::TimedOut ? Outcome::TimedOut : Outcome::Failed;
    }
    NLog("NHTTPMgr: sending to \"%s\" failed: %s", msg.host.text, strerror(errno));
    close(fd);
    return Outcome::Failed;
  }
  request = std::string();

  std::string& data = msg.result;
  data.clear();
  msg.hasResult = true;
  long long contentLength = -1;
  int nextProgress = msg.progressStep;
  char block[NHTTPMgr::kReceiveBlock];
  outcome = Outcome::Complete;
  for (;;) {
    // No yield between receives: poll sleeps while nothing has arrived.
    const Wait w = WaitForSocket(fd, POLLIN, lastActivity, msg.idleTimeout, generation);
    if (w == Wait::TimedOut) {
      outcome = Outcome::TimedOut;
      break;
    }
    if (w != Wait::Ready) {
      if (w == Wait::Cancelled) NLog("NHTTPMgr: request to \"%s\" cancelled", msg.host.text);
      outcome = Outcome::Failed;
      break;
    }
    const ssize_t n = recv(fd, block, sizeof(block), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      NLog("NHTTPMgr: receiving from \"%s\" failed: %s", msg.host.text, strerror(errno));
      outcome = Outcome::Failed;
      break;
    }
    if (n == 0) break;  // the server closed the connection: the reply is whole
    lastActivity = Clock::now();
    if (data.size() + size_t(n) > size_t(msg.maxReplyBytes > 0 ? msg.maxReplyBytes : 0)) {
      NLog("NHTTPMgr: reply from \"%s\" exceeds %d bytes", msg.host.text, msg.maxReplyBytes);
      outcome = Outcome::Failed;
      break;
    }
    // A string grows geometrically, so a large reply costs few copies.
    const size_t searchFrom = data.size() >= 3 ? data.size() - 3 : 0;
    data.append(block, size_t(n));

    if (msg.onProgress && msg.progressStep > 0) {
      const int received = int(data.size());
      while (received >= nextProgress) {
        if (contentLength >= 0)
          msg.onProgress(SaturatedTotal(msg.resumeOffset, received - msg.headerBytes),
                         SaturatedTotal(msg.resumeOffset, contentLength), msg.progressData, 1);
        else
          msg.onProgress(msg.resumeOffset + received, -1, msg.progressData, 0);
        if (nextProgress > INT_MAX - msg.progressStep) break;
        nextProgress += msg.progressStep;
      }
    }

    if (msg.headerLength == 0) {
      const size_t end = data.find("\r\n\r\n", searchFrom);
      if (end == std::string::npos) {
        if (data.size() > size_t(NHTTPMgr::kMaxHeaderBytes)) {
          NLog("NHTTPMgr: header block from \"%s\" longer than %d bytes", msg.host.text, NHTTPMgr::kMaxHeaderBytes);
          outcome = Outcome::Failed;
          break;
        }
        continue;
      }
      msg.headerLength = int64_t(end + 4);
      msg.headerBytes = int(end + 4);
      NINIFileParser parser;
      parser.ParseINIFileText(data.data(), int(end), &NHTTPMgr::ParseHTTPHeader, &msg.headers);
      if (const std::string* value = FindHeader(msg, "content-length")) {
        long long parsed = 0;
        if (ParseDecimal(value->c_str(), parsed)) contentLength = parsed;
      }
    }
    // With the whole announced body here the reply is complete, even when the
    // server keeps the connection open.
    if (msg.headerLength > 0 && contentLength >= 0 &&
        (long long)(data.size()) - msg.headerLength >= contentLength)
      break;
  }
  close(fd);

  msg.receivedTotal = msg.resumeOffset + int(data.size());
  msg.expectedTotal = contentLength >= 0 ? SaturatedTotal(msg.resumeOffset, contentLength) : msg.resumeOffset - 1;
  return outcome;
}

void Fail(NHTTPMsg& msg) {
  msg.result.clear();
  msg.hasResult = false;
  msg.status = 2;
  if (msg.onFailure) msg.onFailure(msg.failureData);
}

bool ChecksumText(const char* path, std::string& text) {
  uint32_t checksum = 0;
  if (!FileExists(path) || !GetChecksum(path, checksum)) return false;
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%08x", checksum);
  text = buffer;
  return true;
}

// Appends the body to the part file, checks its checksum and moves it onto
// the final path. False when the part file could not be written.
bool FinishDownload(NHTTPMsg& msg, NString& partPath) {
  {
    // Opened even for an empty body, so an empty download still makes its file.
    FILE* file = std::fopen(partPath.text, "ab");
    const size_t size = msg.hasResult ? msg.result.size() : 0;
    const bool written = file && (size == 0 || std::fwrite(msg.result.data(), 1, size, file) == size);
    const bool closed = file && std::fclose(file) == 0;
    if (!written || !closed) {
      NLog("NHTTPMgr: cannot write the download to \"%s\"", partPath.text);
      return false;
    }
  }
  msg.result.clear();
  msg.hasResult = false;
  msg.status = 2;

  const int received = msg.receivedTotal - msg.headerBytes;
  bool mismatch = false;
  if (msg.expectedChecksum.length == 8) {
    if (msg.onProgress) msg.onProgress(received, msg.expectedTotal, msg.progressData, 3);
    std::string finalSum, partSum;
    const bool haveFinal = ChecksumText(msg.downloadPath.text, finalSum);
    const bool havePart = ChecksumText(partPath.text, partSum);
    mismatch = havePart && partSum != msg.expectedChecksum.text;
    const bool same = haveFinal && havePart && finalSum == partSum;
    if (msg.onProgress) msg.onProgress(received, msg.expectedTotal, msg.progressData, mismatch ? 4 : same ? 5 : 6);
  }
  NLog("#### Renaming %s to %s (or deferring)", partPath.text, msg.downloadPath.text);
  if (msg.onRename) {
    msg.onRename(msg.downloadPath, partPath);
  } else if (!mismatch && std::rename(partPath.text, msg.downloadPath.text) != 0) {
    NLog("NHTTPMgr: cannot move \"%s\" onto \"%s\"", partPath.text, msg.downloadPath.text);
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<SDL_mutex> NHTTPMgr::LaunchHTTPThread(NHTTPMsg& msg) {
  if (msg.authUser.length > 0 || msg.authPassword.length > 0) {
    NLog("NHTTPMgr: refusing Basic authentication over plain HTTP to \"%s\"", msg.host.text);
    return nullptr;
  }
  SDL_mutex* raw = SDL_CreateMutex();
  if (!raw) {
    NLog("NHTTPMgr: cannot create the request mutex for \"%s\": %s", msg.path.text, SDL_GetError());
    return nullptr;
  }
  std::shared_ptr<SDL_mutex> mutex(raw, SDL_DestroyMutex);
  msg.mutex = mutex;
  auto job = std::make_unique<Job>();
  job->msg = msg.DeepCopy();
  job->generation = gCancelGeneration.load();
  {
    // Counted before the thread can end, so the count never dips below 0.
    ManagerLock lock;
    ++gRunningCount;
  }
  Job* raw_job = job.release();
  if (!NThreadTagger::CreateTaggedThread(&NHTTPMgr::RequestHTTPResponse, raw_job, "HTTP Thread")) {
    delete raw_job;
    msg.mutex.reset();
    ManagerLock lock;
    --gRunningCount;
    SDL_CondBroadcast(gThreadsChanged);
    NLog("NHTTPMgr: cannot start a thread for \"%s\"", msg.path.text);
    return nullptr;
  }
  return mutex;
}

bool NHTTPMgr::ThreadsAreActive() { return GetThreadCount() > 0; }

int NHTTPMgr::GetThreadCount() {
  ManagerLock lock;
  return gRunningCount;
}

bool NHTTPMgr::WaitForThreads(int timeoutMs) {
  ManagerLock lock;
  const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (gRunningCount > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    if (left <= 0) break;
    SDL_CondWaitTimeout(gThreadsChanged, gManagerMutex, Uint32(left));
  }
  return gRunningCount == 0;
}

void NHTTPMgr::CancelAll() { gCancelGeneration.fetch_add(1); }

int NHTTPMgr::RequestHTTPResponse(void* data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  {
    NHTTPMsg& msg = *job->msg;
    if (NCore* core = NCore::Instance) core->DebuggerHook();
    if (msg.mutex) {
      SDL_LockMutex(msg.mutex.get());
      NLog("Grabbed mutex (%s)", msg.path.text);
      const bool download = msg.downloadPath.length > 0;
      NString partPath;
      if (download) {
        partPath = msg.downloadPath + ".part";
        if (!msg.resume) std::remove(partPath.text);
        NLog("#### Downloading %s to %s", msg.downloadPath.text, partPath.text);
      }

      const Outcome outcome = Transfer(msg, job->generation);
      if (outcome == Outcome::TimedOut) {
        NLog("NHTTPMgr: \"%s\" said nothing for %.3f s", msg.host.text, double(msg.idleTimeout));
        if (msg.onTimeout) msg.onTimeout(msg.timeoutData);
        Fail(msg);
      } else if (outcome == Outcome::Failed) {
        Fail(msg);
      } else if (msg.headerLength == 0) {
        NLog("NHTTPMgr: \"%s\" closed the connection before a whole header block", msg.host.text);
        Fail(msg);
      } else if ((msg.httpStatus = ParseStatusCode(msg.result.data(), msg.result.size())) < 200 ||
                 msg.httpStatus > 299) {
        NLog("NHTTPMgr: \"%s%s\" answered status %d", msg.host.text, msg.path.text, msg.httpStatus);
        Fail(msg);
      } else if (!StripResult(msg)) {
        Fail(msg);
      } else if (download) {
        if (!FinishDownload(msg, partPath)) {
          Fail(msg);
        } else {
          if (msg.onComplete) msg.onComplete(nullptr, 0, msg.expectedTotal, msg.completionData);
          if (msg.onProgress)
            msg.onProgress(msg.receivedTotal - msg.headerBytes, msg.expectedTotal, msg.progressData, 2);
        }
      } else {
        msg.status = 2;
        if (msg.onComplete)
          msg.onComplete(msg.hasResult ? msg.result.c_str() : nullptr, msg.hasResult ? int(msg.result.size()) : 0,
                         msg.expectedTotal, msg.completionData);
        if (msg.onProgress)
          msg.onProgress(msg.receivedTotal - msg.headerBytes, msg.expectedTotal, msg.progressData, 2);
      }

      NLog("Released mutex (%s)", msg.path.text);
      SDL_UnlockMutex(msg.mutex.get());
    }
  }
  job.reset();
  // The last act: once the count reads 0 no worker touches anything of ours.
  ManagerLock lock;
  --gRunningCount;
  SDL_CondBroadcast(gThreadsChanged);
  return 0;
}

void NHTTPMgr::AllocSendStringFromMessage(const NHTTPMsg& msg, std::string& text) {
  const bool post = msg.method == NHTTPMsg::kMethodPOST;
  const char* contentType = msg.contentType.length > 0 ? msg.contentType.text : "text/plain";
  const std::string range = std::to_string(msg.resumeOffset);
  const std::string bodyLength = std::to_string(msg.body.size());

  text.clear();
  text.reserve(256 + size_t(msg.path.length) + size_t(msg.host.length) + size_t(msg.referer.length) +
               size_t(msg.contentType.length) + msg.body.size());
  text += post ? "POST " : "GET ";
  text += msg.path.text;
  text += " HTTP/1.1\r\nHost: ";
  text += msg.host.text;
  text +=
      "\r\nAccept-Encoding: identity;q=1.0, *;q=0.0\r\n"
      "TE: identity, chunked\r\n"
      "Connection: Close\r\n"
      "Range: bytes=";
  text += range;
  text += "-\r\nReferer: ";
  text += msg.referer.text;
  text += "\r\n";
  if (post) {
    text += "Content-Type: ";
    text += contentType;
    text += "\r\nContent-Length: ";
    text += bodyLength;
    text += "\r\n\r\n";
    text += msg.body;
  }
  text += "\r\n";
}

bool NHTTPMgr::StripResult(NHTTPMsg& msg) {
  if (!msg.hasResult) return true;
  const size_t start = size_t(msg.headerLength);
  if (start > msg.result.size()) {
    msg.result.clear();
    msg.hasResult = false;
    return true;
  }
  const char* body = msg.result.data() + start;
  const size_t available = msg.result.size() - start;
  std::string out;
  bool haveBody = false;

  if (const std::string* lengthText = FindHeader(msg, "content-length")) {
    long long length = 0;
    if (!ParseDecimal(lengthText->c_str(), length)) {
      NLog("NHTTPMgr: bad Content-Length from \"%s\"", msg.host.text);
      return false;
    }
    if (length > 0) {
      // A peer that announced more than it sent gets what it sent.
      out.assign(body, size_t(length) < available ? size_t(length) : available);
      haveBody = true;
    }
  } else if (const std::string* encoding = FindHeader(msg, "transfer-encoding");
             encoding && EqualsNoCase(encoding->c_str(), "chunked")) {
    size_t pos = 0;
    for (;;) {
      // Chunk size: hexadecimal digits, then extensions up to CR LF.
      uint64_t size = 0;
      int digits = 0;
      while (pos < available && std::isxdigit(static_cast<unsigned char>(body[pos]))) {
        ++digits;
        const char c = body[pos++];
        // Saturates: any size past what can have arrived reads the same.
        if (size < (uint64_t(1) << 56)) size = size * 16 + uint64_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      if (pos >= available) break;  // cut short: keep what came whole
      if (digits == 0) {
        NLog("NHTTPMgr: bad chunk size from \"%s\" at body offset %zu", msg.host.text, pos);
        return false;
      }
      const void* lineEnd = memmem(body + pos, available - pos, "\r\n", 2);
      if (!lineEnd) break;
      pos = size_t(static_cast<const char*>(lineEnd) - body) + 2;
      if (size == 0) break;  // the last chunk; trailers are ignored
      const size_t take = size < available - pos ? size_t(size) : available - pos;
      out.append(body + pos, take);
      haveBody = true;
      pos += take;
      if (take < size || available - pos < 2) break;
      if (body[pos] != '\r' || body[pos + 1] != '\n') {
        NLog("NHTTPMgr: chunk without its CR LF from \"%s\" at body offset %zu", msg.host.text, pos);
        return false;
      }
      pos += 2;
    }
    haveBody = haveBody && !out.empty();
  }

  if (haveBody) {
    msg.result = std::move(out);
  } else {
    msg.result.clear();
    msg.hasResult = false;
  }
  return true;
}

void NHTTPMgr::ParseHTTPHeader(const char* /*section*/, const char* name, const char* value, void* headers) {
  if (!name || !headers) return;
  std::string lower(name);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  (*static_cast<std::map<std::string, std::string>*>(headers))[lower] = value ? value : "";
}

int NHTTPMgr::ParseStatusCode(const char* reply, size_t length) {
  if (!reply || length < 12 || std::strncmp(reply, "HTTP/", 5) != 0) return 0;
  size_t p = 5;
  while (p < length && reply[p] != ' ' && reply[p] != '\r' && reply[p] != '\n') ++p;
  if (p + 4 > length || reply[p] != ' ') return 0;
  int code = 0;
  for (size_t i = p + 1; i < p + 4; ++i) {
    if (reply[i] < '0' || reply[i] > '9') return 0;
    code = code * 10 + (reply[i] - '0');
  }
  if (p + 4 < length && reply[p + 4] != ' ' && reply[p + 4] != '\r') return 0;
  return code;
}

void NHTTPMgr::QueueForMainThread(std::function<void()> task) {
  ManagerLock lock;
  gMainThreadQueue.push_back(std::move(task));
  SDL_CondBroadcast(gQueueChanged);
}

int NHTTPMgr::DispatchMainThreadQueue(int waitMs) {
  std::deque<std::function<void()>> tasks;
  {
    ManagerLock lock;
    if (gMainThreadQueue.empty() && waitMs > 0) {
      const auto limit = Clock::now() + std::chrono::milliseconds(waitMs);
      while (gMainThreadQueue.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) break;
        SDL_CondWaitTimeout(gQueueChanged, gManagerMutex, Uint32(left));
      }
    }
    tasks.swap(gMainThreadQueue);
  }
  // Run outside the lock: a task may launch requests or queue more work.
  for (auto& task : tasks) task();
  return int(tasks.size());
}

void NHTTPMgr::ClearMainThreadQueue() {
  std::deque<std::function<void()>> dropped;
  ManagerLock lock;
  dropped.swap(gMainThreadQueue);
}

namespace {

bool NeedsEncoding(unsigned char c) {
  return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E) || c == 0x0D || c == 0x0A;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void NURLEncoder::Encode(const char* src, int srcLength, char*& out, int& outLength) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!src || srcLength < 0) srcLength = 0;
  int size = 0;
  for (int i = 0; i < srcLength; ++i) size += NeedsEncoding(static_cast<unsigned char>(src[i])) ? 3 : 1;
  out = new char[size_t(size) + 1];
  int w = 0;
  for (int i = 0; i < srcLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (NeedsEncoding(c)) {
      out[w++] = '%';
      out[w++] = kHex[c >> 4];
      out[w++] = kHex[c & 15];
    } else {
      out[w++] = char(c);
    }
  }
  out[w] = 0;
  outLength = w;
}

void NURLEncoder::Decode(const char* src, int srcLength, char*& out, int& outLength) {
  if (!src || srcLength < 0) srcLength = 0;
  out = new char[size_t(srcLength) + 1];
  int w = 0;
  for (int i = 0; i < srcLength; ++i) {
    if (src[i] == '%' && i + 2 < srcLength) {
      const int hi = HexValue(src[i + 1]);
      const int lo = HexValue(src[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out[w++] = char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out[w++] = src[i];
  }
  out[w] = 0;
  outLength = w;
}

void NURLEncoder::AllocURLEncodedPOSTData(const NUtilMap<NString, NString>& fields, NString& out) {
  std::string text;
  for (const auto& node : fields) {
    if (!text.empty()) text += '&';
    for (const NString* part : {&node.key, &node.value}) {
      char* encoded = nullptr;
      int length = 0;
      Encode(part->text, part->length, encoded, length);
      text.append(encoded, size_t(length));
      delete[] encoded;
      if (part == &node.key) text += '=';
    }
  }
  out = NString(text.c_str());
}
