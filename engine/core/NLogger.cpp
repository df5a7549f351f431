#include "engine/core/NLogger.h"

#include "engine/core/NCore.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStandardDescriptors.h"
#include "engine/core/NTimer.h"

#include <SDL2/SDL_mutex.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

NLogger* NLogger::Instance = nullptr;
FILE* NLogger::echoStream = nullptr;

namespace {
std::mutex sInstanceMutex;

// Set while this thread is inside the logger: a failure reported from there
// (the per-user folder cannot be made, say) goes to standard error instead of
// coming back into the logger.
thread_local bool tInsideLogger = false;

// The innermost echo of this thread, if any.
thread_local NLogEcho* tEcho = nullptr;

class InsideLogger {
 public:
  InsideLogger() : was_(tInsideLogger) { tInsideLogger = true; }
  ~InsideLogger() { tInsideLogger = was_; }
  InsideLogger(const InsideLogger&) = delete;
  InsideLogger& operator=(const InsideLogger&) = delete;

 private:
  bool was_;
};

class MutexLock {
 public:
  explicit MutexLock(SDL_mutex* m) : m_(m) { SDL_LockMutex(m_); }
  ~MutexLock() { SDL_UnlockMutex(m_); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  SDL_mutex* m_;
};

// "%010.4f: ": the engine clock's time of its latest update.
void FormatPrefix(char (&prefix)[32]) {
  std::snprintf(prefix, sizeof(prefix), "%010.4f: ", static_cast<double>(gTimer->getAbsoluteTime()));
}
}  // namespace

void NLog(const char* format, ...) {
  char small[1024];
  std::unique_ptr<char[]> large;
  const char* text = small;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  if (n >= static_cast<int>(sizeof(small))) {
    large = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
    std::vsnprintf(large.get(), static_cast<size_t>(n) + 1, format, again);
    text = large.get();
  } else if (n < 0) {
    text = format;  // unusable format: keep at least its text
  }
  va_end(again);

  if (tInsideLogger) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    return;
  }
  InsideLogger inside;
  if (tEcho) tEcho->Hear(text);
  NCore* core = NCore::GetInstance();
  if (!core || !core->DoLogging()) {
    return;
  }
  NLogger* logger = NLogger::GetInstance();
  logger->SafeWrite(text);
  logger->OutWrite(text);
}

NLogEcho::NLogEcho(Sink sink, void* user) : sink_(sink), user_(user), outer_(tEcho) { tEcho = this; }

NLogEcho::~NLogEcho() { tEcho = outer_; }

NLogger* NLogger::GetInstance() {
  std::lock_guard<std::mutex> lock(sInstanceMutex);
  if (!Instance) {
    Instance = new NLogger;
  }
  return Instance;
}

void NLogger::DestroyInstance() {
  NLogger* logger = nullptr;
  {
    std::lock_guard<std::mutex> lock(sInstanceMutex);
    logger = Instance;
    Instance = nullptr;
  }
  delete logger;
}

NLogger::NLogger() {
  InsideLogger inside;
  // Make sure the logs folder exists from the start.
  if (NCore* core = NCore::GetInstance()) {
    GetLocalAppDataPath(core->GetLocalAppDataPathName(), core->GetLogsFolderName(), true);
  }
  mutex = SDL_CreateMutex();
}

NLogger::~NLogger() {
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
  SDL_DestroyMutex(mutex);
  mutex = nullptr;
}

bool NLogger::OpenFile() {
  InsideLogger inside;
  NCore* core = NCore::GetInstance();
  if (!core) {
    return false;
  }
  NString path = GetLocalAppDataPath(core->GetLocalAppDataPathName(), core->GetLogsFolderName(), true);
  if (path.length == 0) {
    return false;
  }
  path += "Log.txt";
  // The first open of this logger's life truncates what an earlier run left.
  // A link planted at the name is not followed, and anything there but a
  // plain file (a fifo would hold the game until someone read it) is left
  // alone.
  file = OpenPlainFile(path.text, O_WRONLY | O_CREAT | O_APPEND | (fileStarted ? 0 : O_TRUNC), "ab");
  if (!file) {
    if (!toldUnkept) TellUnkept(path.text, errno);
    return false;
  }
  fileStarted = true;
  return true;
}

// Said once, where someone running the program looks: without it the log
// would simply be missing, and nothing would say why.
void NLogger::TellUnkept(const char* path, int error) {
  toldUnkept = true;
  std::string why = std::strerror(error);
  struct stat standing {};
  if ((error == EINVAL || error == ELOOP) && ::lstat(path, &standing) == 0 && !S_ISREG(standing.st_mode))
    why = std::string("it is ") + FileKindName(standing.st_mode) + ", not a plain file";
  std::fprintf(stderr, "Log file %s: not kept (%s); the log goes to standard %s only\n",
               PrintablePath(path).c_str(), why.c_str(), echoStream == stderr ? "error" : "output");
}

bool NLogger::SafeWrite(const char* text) {
  MutexLock lock(mutex);
  if (!file && !OpenFile()) {
    return true;  // no file to write to; the echo still happens
  }
  char prefix[32];
  FormatPrefix(prefix);
  std::fputs(prefix, file);
  std::fputs(text ? text : "", file);
  std::fputs("\r\n", file);
  std::fflush(file);
  return true;
}

bool NLogger::OutWrite(const char* text) {
  MutexLock lock(mutex);
  if (echoStopped) return false;
  char prefix[32];
  FormatPrefix(prefix);
  FILE* echo = echoStream ? echoStream : stdout;
  errno = 0;
  std::fputs(prefix, echo);
  std::fputs(text ? text : "", echo);
  std::fputs("\r\n", echo);
  if (std::fflush(echo) == 0 && !std::ferror(echo)) return true;
  TellEchoStopped(echo, errno);
  return false;
}

// A stream that failed once would fail every line after (and a reader that
// left would be written at for the rest of the run): the echo stops, said
// where someone looks, and the program goes on.
void NLogger::TellEchoStopped(FILE* echo, int error) {
  echoStopped = true;
  if (echo == stderr) return;  // nowhere left to say it
  const char* why = error == EPIPE                ? "its reader has left"
                    : StandardDescriptorClosed(1) ? "it is closed"
                    : error == EBADF              ? "it is open only for reading"
                    : error                       ? std::strerror(error)
                                                  : "a write to it failed";
  std::fprintf(stderr, "Log echo on standard output: stopped (%s); the log goes on in its file\n", why);
}

bool NLogger::ShutDown() {
  MutexLock lock(mutex);
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
  return true;
}
