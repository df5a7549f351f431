#include "engine/app/NHTTP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/NCore.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NThreadTagger.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/deffile/NINIFileParser.h"

namespace {

// Totals are reported as int; a peer's huge announced length saturates
// instead of overflowing.
int SaturatedTotal(long long offset, long long length) {
  return int(Clamp<long long>(offset + std::min<long long>(length, INT_MAX), INT_MIN, INT_MAX));
}

using Clock = std::chrono::steady_clock;

// The manager's lock and its two signals; made once and kept for the whole
// process, so a worker ending during shut-down can still take it.
SDL_mutex* gManagerMutex = nullptr;
SDL_cond* gThreadsChanged = nullptr;
SDL_cond* gQueueChanged = nullptr;
int gRunningCount = 0;
// A vector: an empty one owns no memory, so the frame's look at an empty
// queue allocates nothing.
std::vector<std::function<void()>> gMainThreadQueue;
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

// AlreadyWhole: a resumed download whose part file held the whole file.
enum class Outcome { Complete, AlreadyWhole, Failed, TimedOut };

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


// The part file a download appends to while it runs.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { close(false); }

  // A 206 continuing at offset keeps the first offset bytes already in the
  // file; anything else starts the file afresh.
  bool open(const NString& path, int64_t continueAt) {
    if (continueAt > 0) {
      file_ = OpenPlainFile(path.text, O_RDWR, "r+b");
      if (!file_) {
        NLog("NHTTPMgr: cannot continue \"%s\": %s", path.text, std::strerror(errno));
        return false;
      }
      off_t size = -1;
      if (fseeko(file_, 0, SEEK_END) == 0) size = ftello(file_);
      if (size < continueAt || ftruncate(fileno(file_), off_t(continueAt)) != 0 ||
          fseeko(file_, off_t(continueAt), SEEK_SET) != 0) {
        NLog("NHTTPMgr: \"%s\" holds %lld bytes; cannot continue it at %lld",
             PrintablePath(path.text).c_str(), (long long)size, (long long)continueAt);
        close(false);
        return false;
      }
    } else {
      file_ = OpenPlainFile(path.text, O_RDWR | O_CREAT | O_TRUNC, "w+b");
      if (!file_) {
        NLog("NHTTPMgr: cannot write \"%s\": %s", PrintablePath(path.text).c_str(), std::strerror(errno));
        return false;
      }
    }
    path_ = path.text;
    return true;
  }

  bool write(const std::string& bytes) {
    if (bytes.empty()) return true;
    if (file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
    NLog("NHTTPMgr: cannot write the download to \"%s\": %s", PrintablePath(path_).c_str(),
         std::strerror(errno));
    return false;
  }

  // With sync set the bytes reach the disk before the file is moved into place.
  bool close(bool sync) {
    if (!file_) return true;
    bool ok = std::fflush(file_) == 0 && (!sync || fsync(fileno(file_)) == 0);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok)
      NLog("NHTTPMgr: cannot finish \"%s\": %s", PrintablePath(path_).c_str(), std::strerror(errno));
    return ok;
  }

  bool isOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
  std::string path_;
};

// The caller's texts that go into the request's head. A CR or LF there would
// end a line the caller did not end, and the rest of the text would reach the
// server as headers or as a request of its own; no other control byte
// belongs in a request line or a header either, and a space in the path or
// the host would end the request line's target or the host's name early.
// False, with one log line naming the field, the byte and where it stands
// (never the text itself), for a request that must not be sent.
bool RequestFieldsAreSafe(const NHTTPMsg& msg) {
  struct Field {
    const char* what;
    const NString& text;
    bool spaceEnds;
  };
  const Field fields[] = {{"path", msg.path, true},
                          {"host", msg.host, true},
                          {"referer", msg.referer, false},
                          {"content type", msg.contentType, false}};
  for (const Field& field : fields) {
    for (int i = 0; i < field.text.length && field.text.text; ++i) {
      const uint8_t c = uint8_t(field.text.text[i]);
      if (c >= 0x20 && c != 0x7F && !(field.spaceEnds && c == ' ')) continue;
      NLog("NHTTPMgr: refusing a request whose %s holds byte 0x%02X at offset %d", field.what, unsigned(c),
           i);
      return false;
    }
  }
  return true;
}

void RecordHeader(NHTTPMsg& msg, const NHTTPReply& reply) {
  msg.headerLength = reply.headerLength;
  msg.headerBytes = int(reply.headerLength);
  msg.httpStatus = reply.status;
  msg.headers = reply.headers;
}

// Whether the header just read lets the body be taken: a success status,
// and for a 206 the range asked for. Fills the header fields of msg.
bool AcceptHeader(NHTTPMsg& msg, const NHTTPReply& reply) {
  RecordHeader(msg, reply);
  if (reply.status < 200 || reply.status > 299) {
    NLog("NHTTPMgr: \"%s%s\" answered status %d", msg.host.text, msg.path.text, reply.status);
    return false;
  }
  if (reply.status == 206 && reply.rangeStart != msg.resumeOffset) {
    NLog("NHTTPMgr: \"%s%s\" answered a range from byte %lld; byte %d was asked for", msg.host.text,
         msg.path.text, (long long)reply.rangeStart, msg.resumeOffset);
    return false;
  }
  return true;
}

// A resume asks for the bytes after the part file's; a server whose file
// ends there answers 416 with the file's length ("bytes */N"). The part is
// the whole file when it ends just there. A part reaching past that length
// cannot be the file: it is removed, so the next try starts afresh instead
// of meeting the same answer for ever.
bool PartIsWholeFile(const NHTTPMsg& msg, const NString& partPath, const NHTTPReply& reply) {
  const int64_t total = reply.rangeTotal;
  if (total < 0) {
    NLog("NHTTPMgr: \"%s%s\" answered status 416 without the file's length", msg.host.text, msg.path.text);
    return false;
  }
  struct stat info;
  const int64_t held = stat(partPath.text, &info) == 0 ? int64_t(info.st_size) : -1;
  if (held > total || msg.resumeOffset > total) {
    NLog("NHTTPMgr: \"%s\" holds %lld bytes from %d on, past the %lld of \"%s%s\"; removed",
         PrintablePath(partPath.text).c_str(), (long long)held, msg.resumeOffset, (long long)total,
         msg.host.text, msg.path.text);
    std::remove(partPath.text);
    return false;
  }
  if (held != total || msg.resumeOffset != total) {
    NLog("NHTTPMgr: \"%s%s\" has no bytes from %d on, but \"%s\" holds %lld of its %lld", msg.host.text,
         msg.path.text, msg.resumeOffset, PrintablePath(partPath.text).c_str(), (long long)held,
         (long long)total);
    return false;
  }
  return true;
}

// Sends the request and reads the reply: a text reply into msg.result, a
// download block by block into the part file. The socket is closed before
// returning; Complete only when the reply arrived whole.
Outcome Transfer(NHTTPMsg& msg, uint32_t generation, const NString& partPath) {
  if (!RequestFieldsAreSafe(msg)) return Outcome::Failed;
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

  const bool download = partPath.length > 0;
  NHTTPReply reply;
  PartFile part;
  std::string block;  // a download's body bytes of one receive
  msg.result.clear();
  msg.hasResult = false;
  // A 200 answer to a resume request holds the whole file: totals count from 0.
  int64_t offset = msg.resumeOffset;
  int64_t nextProgress = msg.progressStep;
  char buffer[NHTTPMgr::kReceiveBlock];
  outcome = Outcome::Failed;
  for (;;) {
    // No yield between receives: poll sleeps while nothing has arrived.
    const Wait w = WaitForSocket(fd, POLLIN, lastActivity, msg.idleTimeout, generation);
    if (w == Wait::TimedOut) {
      outcome = Outcome::TimedOut;
      break;
    }
    if (w != Wait::Ready) {
      if (w == Wait::Cancelled) NLog("NHTTPMgr: request to \"%s\" cancelled", msg.host.text);
      break;
    }
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      NLog("NHTTPMgr: receiving from \"%s\" failed: %s", msg.host.text, strerror(errno));
      break;
    }
    const bool closed = n == 0;
    if (!closed) lastActivity = Clock::now();
    const bool hadHeader = reply.headerLength > 0;
    const NHTTPReply::Result result =
        NHTTPMgr::ParseReply(reply, buffer, size_t(n), closed, download ? block : msg.result);
    if (result == NHTTPReply::Result::Damaged) {
      NLog("NHTTPMgr: reply from \"%s%s\": %s", msg.host.text, msg.path.text, reply.error.c_str());
      break;
    }
    if (!hadHeader && reply.headerLength > 0) {
      if (download && msg.resume && reply.status == 416) {
        RecordHeader(msg, reply);
        if (PartIsWholeFile(msg, partPath, reply)) outcome = Outcome::AlreadyWhole;
        break;
      }
      if (!AcceptHeader(msg, reply)) break;
      if (reply.status != 206) offset = 0;
      if (download && !part.open(partPath, reply.status == 206 ? msg.resumeOffset : 0)) break;
    }
    if (msg.onProgress && msg.progressStep > 0 && !closed) {
      while (reply.received >= nextProgress) {
        if (reply.contentLength >= 0)
          msg.onProgress(SaturatedTotal(offset, reply.received - reply.headerLength),
                         SaturatedTotal(offset, reply.contentLength), msg.progressData, 1);
        else
          msg.onProgress(SaturatedTotal(offset, reply.received), -1, msg.progressData, 0);
        nextProgress += msg.progressStep;
      }
    }
    if (download && !part.write(block)) break;
    block.clear();
    if (result == NHTTPReply::Result::Complete) {
      outcome = Outcome::Complete;
      break;
    }
    if (!download && reply.received > int64_t(msg.maxReplyBytes > 0 ? msg.maxReplyBytes : 0)) {
      NLog("NHTTPMgr: reply from \"%s\" exceeds %d bytes", msg.host.text, msg.maxReplyBytes);
      break;
    }
  }
  close(fd);
  // A failed download keeps what arrived in its part file, to be resumed.
  if (!part.close(outcome == Outcome::Complete) && outcome == Outcome::Complete) outcome = Outcome::Failed;

  if (outcome == Outcome::AlreadyWhole) {
    // The file's length is what the part holds; the 416's own body is not part of it.
    msg.receivedTotal = SaturatedTotal(reply.rangeTotal, reply.headerLength);
    msg.expectedTotal = SaturatedTotal(0, reply.rangeTotal);
    return outcome;
  }
  msg.receivedTotal = SaturatedTotal(offset, reply.received);
  msg.expectedTotal = reply.contentLength >= 0 ? SaturatedTotal(offset, reply.contentLength) : int(offset) - 1;
  if (outcome == Outcome::Complete) msg.hasResult = !download && !msg.result.empty();
  return outcome;
}

void FailTransfer(NHTTPMsg& msg) {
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

// Checks the whole part file's checksum and moves it onto the final path.
// False when it could not be moved, or when a part kept from before (which
// no new byte can mend) does not match: it is removed then.
bool FinishDownload(NHTTPMsg& msg, NString& partPath, bool keptFromBefore) {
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
  if (mismatch && keptFromBefore) {
    NLog("NHTTPMgr: \"%s\" holds the whole length but not the checksum %s; removed",
         PrintablePath(partPath.text).c_str(), msg.expectedChecksum.text);
    std::remove(partPath.text);
    return false;
  }
  NLog("#### Renaming %s to %s (or deferring)", PrintablePath(partPath.text).c_str(),
       PrintablePath(msg.downloadPath.text).c_str());
  if (msg.onRename) {
    msg.onRename(msg.downloadPath, partPath);
  } else if (!mismatch && !RenameReplacing(partPath.text, msg.downloadPath.text, "NHTTPMgr: download")) {
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<SDL_mutex> NHTTPMgr::LaunchHTTPThread(NHTTPMsg& msg) {
  if (!RequestFieldsAreSafe(msg)) return nullptr;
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
        NLog("#### Downloading %s to %s", PrintablePath(msg.downloadPath.text).c_str(),
             PrintablePath(partPath.text).c_str());
      }

      const Outcome outcome = Transfer(msg, job->generation, partPath);
      if (outcome == Outcome::TimedOut) {
        NLog("NHTTPMgr: \"%s\" said nothing for %.3f s", msg.host.text, double(msg.idleTimeout));
        if (msg.onTimeout) msg.onTimeout(msg.timeoutData);
        FailTransfer(msg);
      } else if (outcome == Outcome::Failed) {
        FailTransfer(msg);
      } else if (download) {
        if (!FinishDownload(msg, partPath, outcome == Outcome::AlreadyWhole)) {
          FailTransfer(msg);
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
  // A server that tells its sites apart by this header hears the whole
  // address: the port too, unless it is the default one.
  if (msg.port != 80) {
    text += ':';
    text += std::to_string(msg.port);
  }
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
  NHTTPReply reply;
  std::string body;
  if (ParseReply(reply, msg.result.data(), msg.result.size(), true, body) != NHTTPReply::Result::Complete) {
    NLog("NHTTPMgr: reply from \"%s\": %s", msg.host.text, reply.error.c_str());
    return false;
  }
  msg.headerLength = reply.headerLength;
  msg.headerBytes = int(reply.headerLength);
  msg.httpStatus = reply.status;
  msg.headers = std::move(reply.headers);
  msg.result = std::move(body);
  msg.hasResult = !msg.result.empty();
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
  std::vector<std::function<void()>> tasks;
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
  std::vector<std::function<void()>> dropped;
  ManagerLock lock;
  dropped.swap(gMainThreadQueue);
}
